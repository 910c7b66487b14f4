/*
 * Turns settings JSON into per-platform bundle addresses and manifest names plus one master data
 * address, and writes them back as JSON. LoadBuiltIn passes the resource's text through Parse and,
 * when a content origin is set, rewrites the addresses with WithOrigin. That origin is shared by
 * the whole process and read only while loading, so settings loaded before it is set keep their
 * addresses. Parsing is all or nothing: the first bad member fails the document.
 */
#include "bundles/AssetbundleSettings.h"

#include "bundles/Resources.h"
#include "engine/core/Log.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>

// The pointer leads into settingsInfos, so it must not outlive this object or a change to the
// list.
const AssetbundleSettingsInfo* AssetbundleSettings::Find(RuntimePlatform platform) const {
    for (const auto& info : settingsInfos)
        if (info.TargetPlatform == platform) return &info;
    return nullptr;
}

namespace {
// Stored platform codes of the settings asset.
std::optional<RuntimePlatform> PlatformFromCode(int code) {
    // Has to stay the reverse of PlatformCode, or what ToJson writes would not read back. An
    // unlisted code gives nothing, so that PlatformMember can refuse it.
    switch (code) {
        case 11: return RuntimePlatform::Android;
        case 8: return RuntimePlatform::IPhonePlayer;
        case 13: return RuntimePlatform::LinuxPlayer;
        default: return std::nullopt;
    }
}
}  // namespace

int AssetbundleSettings::PlatformCode(RuntimePlatform platform) {
    switch (platform) {
        case RuntimePlatform::Android: return 11;
        case RuntimePlatform::IPhonePlayer: return 8;
        case RuntimePlatform::LinuxPlayer: return 13;
    }
    return 11;
}

std::string_view AssetbundleSettings::PlatformName(RuntimePlatform platform) {
    switch (platform) {
        case RuntimePlatform::Android: return "Android";
        case RuntimePlatform::IPhonePlayer: return "IPhonePlayer";
        case RuntimePlatform::LinuxPlayer: return "LinuxPlayer";
    }
    return "Android";
}

std::string AssetbundleSettings::ToJson() const {
    // The ordered form keeps insertion order, so settingsInfos is written first; the plain json
    // type would sort the names and put it last.
    nlohmann::ordered_json document;
    nlohmann::ordered_json infos = nlohmann::ordered_json::array();
    for (const auto& info : settingsInfos)
        infos.push_back({{"TargetPlatform", PlatformCode(info.TargetPlatform)},
                         {"DownloadUri", info.DownloadUri},
                         {"ManifestName", info.ManifestName}});
    document["settingsInfos"] = std::move(infos);
    document["masterDataDownloadUri"] = masterDataDownloadUri;
    return document.dump(2);
}

namespace {
// A text member, empty when absent; a member of another type is a failure (never an exception).
Result<std::string> TextMember(const nlohmann::json& object, const char* name) {
    const auto found = object.find(name);
    if (found == object.end() || found->is_null()) return std::string();
    if (!found->is_string()) return Fail(std::string("bundle settings: \"") + name + "\" is not a text");
    return found->get<std::string>();
}

// An entry's platform (Android when absent). The code is compared as the whole number written, so
// one that only a cut to 32 bits would make a known code is refused.
Result<RuntimePlatform> PlatformMember(const nlohmann::json& entry) {
    const auto found = entry.find("TargetPlatform");
    if (found == entry.end()) return RuntimePlatform::Android;
    // Null is refused here, unlike in TextMember, and so is 11.0, which the parser stores as a
    // floating-point number.
    if (!found->is_number_integer()) return Fail("bundle settings: TargetPlatform is not a whole number");
    std::optional<RuntimePlatform> platform;
    // A negative code is not stored as unsigned and fails the first test. 4294967307 is 2^32 + 11,
    // which a cut to 32 bits would turn into 11; it exceeds the int limit, so platform stays
    // empty.
    if (found->is_number_unsigned() && found->get<std::uint64_t>() <= std::numeric_limits<int>::max())
        platform = PlatformFromCode(found->get<int>());
    if (!platform) return Fail("bundle settings: unknown TargetPlatform code " + found->dump());
    return *platform;
}
}  // namespace

Result<AssetbundleSettings> AssetbundleSettings::Parse(std::string_view json) {
    // With exceptions turned off, malformed text comes back as a discarded value.
    const auto document = nlohmann::json::parse(json, nullptr, false);
    if (document.is_discarded() || !document.is_object()) return Fail("bundle settings: not a JSON object");
    AssetbundleSettings settings;
    auto master = TextMember(document, "masterDataDownloadUri");
    if (!master) return master.TakeFailure();
    settings.masterDataDownloadUri = master.Value();
    const auto infos = document.find("settingsInfos");
    // Settings without a list are still valid: they hold just the master data address, and Find
    // returns null for every platform.
    if (infos == document.end() || infos->is_null()) return settings;
    if (!infos->is_array()) return Fail("bundle settings: \"settingsInfos\" is not a list");
    for (const auto& entry : *infos) {
        if (!entry.is_object()) return Fail("bundle settings: a settingsInfos entry is not an object");
        auto platform = PlatformMember(entry);
        if (!platform) return platform.TakeFailure();
        auto uri = TextMember(entry, "DownloadUri");
        if (!uri) return uri.TakeFailure();
        auto manifest = TextMember(entry, "ManifestName");
        if (!manifest) return manifest.TakeFailure();
        settings.settingsInfos.push_back({*platform, uri.Value(), manifest.Value()});
    }
    return settings;
}

namespace {
std::string contentOrigin;

// The part of a web address before its path: "http://host:port".
std::string_view OriginOf(std::string_view uri) {
    const auto scheme = uri.find("://");
    if (scheme == std::string_view::npos) return {};
    // The search starts behind the mark, or the mark's own slashes would count as the path. With
    // "http" and a four-letter host, the mark is at 4, the search starts at 7 and a slash at 11
    // ends the origin.
    const auto path = uri.find_first_of("/?#", scheme + 3);
    return uri.substr(0, path == std::string_view::npos ? uri.size() : path);
}
}  // namespace

void AssetbundleSettings::SetContentOrigin(std::string origin) { contentOrigin = std::move(origin); }

std::string AssetbundleSettings::WithOrigin(std::string_view uri, std::string_view origin) {
    const bool web = uri.starts_with("http://") || uri.starts_with("https://");
    if (!web || origin.empty()) return std::string(uri);
    while (origin.ends_with('/')) origin.remove_suffix(1);
    // The origin has lost its trailing slashes because the kept rest brings its own, such as
    // "/a/b". An address without a path becomes the bare origin.
    return std::string(origin) + std::string(uri.substr(OriginOf(uri).size()));
}

std::optional<AssetbundleSettings> AssetbundleSettings::LoadBuiltIn() {
    const auto asset = Resources::Load<TextAsset>("AssetbundleSettings");
    if (!asset) return std::nullopt;
    auto parsed = Parse(asset->Text());
    // Unreadable settings are logged and then look to the caller like an absent asset.
    if (!parsed) {
        Log::Error("{}", parsed.Error());
        return std::nullopt;
    }
    AssetbundleSettings settings = std::move(parsed.Value());
    if (!contentOrigin.empty()) {
        for (AssetbundleSettingsInfo& info : settings.settingsInfos) info.DownloadUri = WithOrigin(info.DownloadUri, contentOrigin);
        settings.masterDataDownloadUri = WithOrigin(settings.masterDataDownloadUri, contentOrigin);
    }
    return settings;
}
