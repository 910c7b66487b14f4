#include "bundles/AssetbundleSettings.h"

const AssetbundleSettingsInfo* AssetbundleSettings::Find(RuntimePlatform platform) const {
    for (const auto& info : settingsInfos)
        if (info.TargetPlatform == platform) return &info;
    return nullptr;
}
