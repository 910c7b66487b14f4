#pragma once
// Where each platform's bundles live and what its manifest is called; where master data comes from.

#include "engine/core/Result.h"
#include "engine/platform/Device.h"

#include <optional>
#include <string>
#include <string_view>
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

    // The record for a platform, if any (the first when several name it).
    const AssetbundleSettingsInfo* Find(RuntimePlatform platform) const;
    const AssetbundleSettingsInfo* GetSettingsInfo(RuntimePlatform platform) const { return Find(platform); }

    // The stored platform codes of the asset's file (Android 11, IPhonePlayer 8, LinuxPlayer 13).
    static int PlatformCode(RuntimePlatform platform);
    static std::string_view PlatformName(RuntimePlatform platform);

    // The settings asset among the built-in resources ("AssetbundleSettings"); none when absent.
    // Its web addresses are moved to the content origin when one is set.
    static std::optional<AssetbundleSettings> LoadBuiltIn();
    // Where bundles and master data come from instead of the built-in addresses' server, such as
    // "http://127.0.0.1:40123" (a server started for this run): scheme, host and port are taken
    // from it, the paths stay. Empty: the built-in addresses as they are.
    static void SetContentOrigin(std::string origin);
    // `uri` on `origin`; an address that is not http(s) (a file:// folder) stays as it is.
    static std::string WithOrigin(std::string_view uri, std::string_view origin);
    // The asset's JSON form (see docs/formats.md, "Bundle settings").
    static Result<AssetbundleSettings> Parse(std::string_view json);
    std::string ToJson() const;
};
