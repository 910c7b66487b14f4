#include "bundles/AssetbundleManager.h"

#include "engine/core/SceneObject.h"

void AssetbundleManager::OnCreate() {
    if (instance && instance != this) {
        SceneObject::Destroy(&Object());
        return;
    }
    instance = this;
    SceneObject::DontDestroyOnLoad(Object());
}

void AssetbundleManager::OnDestroy() {
    if (instance == this) instance = nullptr;
}

bool AssetbundleManager::IsReady() { return instance && instance->initialized; }

void AssetbundleManager::Initialize(const AssetbundleSettings*) {
    if (instance) instance->initialized = true;
}

bool AssetbundleManager::UseAssetbundle() { return instance && instance->useAssetbundle; }

bool AssetbundleManager::IsCached(const std::string&) { return false; }
