#include "bundles/AssetbundleSettings.h"

#include "bundles/Resources.h"
#include "engine/core/Log.h"

#include <nlohmann/json.hpp>

const AssetbundleSettingsInfo* AssetbundleSettings::Find(RuntimePlatform platform) const {
    for (const auto& info : settingsInfos)
        if (info.TargetPlatform == platform) return &info;
    return nullptr;
}

namespace {
// Stored platform codes of the settings asset.
std::optional<RuntimePlatform> PlatformFromCode(int code) {
    switch (code) {
        case 11: return RuntimePlatform::Android;
        case 8: return RuntimePlatform::IPhonePlayer;
        case 13: return RuntimePlatform::LinuxPlayer;
        default: return std::nullopt;
    }
}
}  // namespace

Result<AssetbundleSettings> AssetbundleSettings::Parse(std::string_view json) {
    const auto document = nlohmann::json::parse(json, nullptr, false);
    if (document.is_discarded() || !document.is_object()) return Fail("bundle settings: not a JSON object");
    AssetbundleSettings settings;
    settings.masterDataDownloadUri = document.value("masterDataDownloadUri", std::string());
    const auto infos = document.find("settingsInfos");
    if (infos != document.end() && infos->is_array()) {
        for (const auto& entry : *infos) {
            if (!entry.is_object()) return Fail("bundle settings: a settingsInfos entry is not an object");
            const auto platform = PlatformFromCode(entry.value("TargetPlatform", 11));
            if (!platform) return Fail("bundle settings: unknown TargetPlatform code");
            settings.settingsInfos.push_back(
                {*platform, entry.value("DownloadUri", std::string()), entry.value("ManifestName", std::string())});
        }
    }
    return settings;
}

std::optional<AssetbundleSettings> AssetbundleSettings::LoadBuiltIn() {
    const auto asset = Resources::Load<TextAsset>("AssetbundleSettings");
    if (!asset) return std::nullopt;
    auto parsed = Parse(asset->Text());
    if (!parsed) {
        Log::Error("{}", parsed.Error());
        return std::nullopt;
    }
    return std::move(parsed.Value());
}
