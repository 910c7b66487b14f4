#pragma once
// The single long-lived bundle manager (survives every scene change). Minimal for now: the
// application shell creates it, asks whether it is ready and initializes it.

#include "bundles/AssetbundleSettings.h"
#include "engine/core/Component.h"

#include <string>

class AssetbundleManager : public Component {
public:
    static inline AssetbundleManager* instance = nullptr;

    static bool IsReady();
    static void Initialize(const AssetbundleSettings* settings = nullptr);
    static bool UseAssetbundle();
    static bool IsCached(const std::string& bundleName);

    void OnCreate() override;
    void OnDestroy() override;

private:
    bool initialized = false;
    bool useAssetbundle = false;
};
