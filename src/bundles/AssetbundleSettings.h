#pragma once
// Where each platform's bundles live and what its manifest is called; where master data comes from.

#include "engine/platform/Device.h"

#include <optional>
#include <string>
#include <vector>

struct AssetbundleSettingsInfo {
    RuntimePlatform TargetPlatform = RuntimePlatform::Android;
    std::string DownloadUri;
    std::string ManifestName;
};

class AssetbundleSettings {
public:
    std::vector<AssetbundleSettingsInfo> settingsInfos;
    std::string masterDataDownloadUri;

    const std::string& MasterDataDownloadUri() const { return masterDataDownloadUri; }
    void SetMasterDataDownloadUri(std::string uri) { masterDataDownloadUri = std::move(uri); }

    // The record for a platform, if any.
    const AssetbundleSettingsInfo* Find(RuntimePlatform platform) const;
};
