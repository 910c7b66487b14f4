/*
 * Creation finds the loader, start sets the manager's switches and subscribes to its
 * initialization event, and destruction unsubscribes. The event's handler either offers a restart
 * or hands the phase on to the master-data loading, so this component starts no loading before the
 * manager has answered. The initialized flag and the replaceable start function are static, hence
 * shared by all instances.
 */
#include "masterdata/AssetBundleManagerInitializer.h"

#include "bundles/AssetbundleManager.h"
#include "bundles/BundleMessages.h"
#include "common/GlobalStateData.h"
#include "engine/core/FindObjects.h"
#include "engine/core/Log.h"
#include "masterdata/MasterDataLoader.h"
#include "net/WebRequestManager.h"

#include <nlohmann/json.hpp>

void AssetBundleManagerInitializer::OnCreate() {
    masterDataLoader = FindObjectOfType<MasterDataLoader>(IncludeInactive::Yes);
}

void AssetBundleManagerInitializer::OnStart() {
    // In every configuration with this component bundles are in use, stored by our own strategy.
    AssetbundleManager::SetUseAssetbundle(true);
    AssetbundleManager::SetUseCacheStorage(false);
    AssetbundleManager::OnInitialize.Add(this, &AssetBundleManagerInitializer::Initialize);
}

void AssetBundleManagerInitializer::OnDestroy() {
    // Pairs with the Add in OnStart, so the static event does not keep calling a destroyed
    // component.
    AssetbundleManager::OnInitialize.Remove(this, &AssetBundleManagerInitializer::Initialize);
}

void AssetBundleManagerInitializer::Initialize(bool success) {
    if (!success) {
        Log::Error("Failed to initialize AssetbundleManager. Phase is {}.", GlobalStateData::phase);
        BundleMessages::ShowMessageBox("Failed to initialize AssetbundleManager.\nPhase is " + GlobalStateData::phase + ".",
                                       [] { BundleMessages::ReStartApplication(); });
        return;
    }
    isInitialized = true;
    Log::Info("AssetBundle Manager is Initialized ? {}", isInitialized);
    const std::string phase = WebRequestManager::instance ? WebRequestManager::instance->phase : GlobalStateData::phase;
    // The replacement goes first and is given the loader even when that is null, so it works
    // without one in the scene.
    if (startMasterDataLoading)
        startMasterDataLoading(masterDataLoader, phase);
    else if (masterDataLoader)
        masterDataLoader->Initialize(phase);
    else
        Log::Warning("no master-data loader to start for phase {}", phase);
}

void AssetBundleManagerInitializer::Describe(nlohmann::ordered_json& out) const { out["IsInitialized"] = isInitialized; }
