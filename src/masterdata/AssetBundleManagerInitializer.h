#pragma once
// Switches bundle use on, waits for the bundle manager's initialization and then starts the
// master-data loading. A failed initialization shows a message box whose confirmation restarts
// the application.

#include "engine/core/Component.h"

#include <functional>
#include <string>

class MasterDataLoader;

class AssetBundleManagerInitializer : public Component {
public:
    // Set once the manager has initialized; stays set for the run.
    static bool IsInitialized() { return isInitialized; }

    // Replaces the start of the master-data loading (tests); when empty, the loader found at
    // creation is initialized with the phase.
    using StartLoading = std::function<void(MasterDataLoader* loader, const std::string& phase)>;
    static inline StartLoading startMasterDataLoading;

    MasterDataLoader* masterDataLoader = nullptr;

    void OnCreate() override;
    void OnStart() override;
    void OnDestroy() override;

    // The manager's answer to its initialization.
    void Initialize(bool success);
    void Describe(nlohmann::ordered_json& out) const override;

    static void ResetForTesting() { isInitialized = false; }

private:
    static inline bool isInitialized = false;
};
