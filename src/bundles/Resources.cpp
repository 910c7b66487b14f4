/*
 * Keeps the two sources resources are loaded from, the owned built-in folder and the borrowed
 * bundle provider, and splits resource paths into bundle and asset names. The loading templates
 * ask LoadedBundleOf first and turn to the built-in folder when it returns null.
 */
#include "bundles/Resources.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <cctype>

namespace {
struct Sources {
    std::unique_ptr<ResourceFolder> builtIn;
    const ResourceBundles* bundles = nullptr;
};

Sources& S() {
    static Sources sources;
    return sources;
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    // The unsigned char parameter matters: std::tolower is undefined for negative values other
    // than EOF.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}
}  // namespace

void Resources::SetBuiltInFolder(const std::filesystem::path& root) { S().builtIn = std::make_unique<ResourceFolder>(root); }

const ResourceFolder* Resources::BuiltIn() { return S().builtIn.get(); }

void Resources::SetBundles(const ResourceBundles* bundles) { S().bundles = bundles; }

// A path without a slash is the bundle name as a whole; "MasterData/Table/Item" gives
// "masterdata".
std::string Resources::GetBundleName(std::string_view path) { return Lower(path.substr(0, path.find('/'))); }

std::string Resources::GetAssetName(std::string_view path) {
    auto slash = path.rfind('/');
    // Without a slash there is no asset part, so the name is empty; "MasterData/Table/Item" gives
    // "item".
    if (slash == std::string_view::npos) return {};
    return Lower(path.substr(slash + 1));
}

bool Resources::UseAssetbundle() { return S().bundles && S().bundles->UseAssetbundle(); }

const AssetContainer* Resources::LoadedBundleOf(std::string_view path) {
    if (!UseAssetbundle()) return nullptr;
    return S().bundles->GetAssetBundle(GetBundleName(path));
}

void Resources::LogMissing(std::string_view path, const std::string& why) {
    Log::Warning("resource {} not loaded: {}", path, why);
}
