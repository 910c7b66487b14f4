#pragma once
// The application's resource loader. A resource path is "<bundle>/.../<asset>": when bundles are in
// use and the bundle named by the first segment (lower-cased) is loaded, the asset (the last segment,
// lower-cased) comes from that bundle and from nowhere else; otherwise the built-in resources folder
// serves the whole path as passed. One path thus serves content shipped inside the application and
// content that arrived as a bundle.

#include "engine/assets/AssetContainer.h"
#include "engine/assets/ResourceFolder.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the loader needs of the bundle manager. The bundle manager installs itself with
// Resources::SetBundles; until then no bundle is in use.
class ResourceBundles {
public:
    virtual ~ResourceBundles() = default;
    virtual bool UseAssetbundle() const = 0;
    // The loaded bundle of that lower-case name, or null (also while the manager is not ready).
    virtual const AssetContainer* GetAssetBundle(const std::string& bundleName) const = 0;
};

// A load started with LoadAsync. Loads finish at once; the request remembers where it was served
// from, since GetObject answers only for requests of the current source.
template <class T>
struct ResourceRequest {
    bool fromBundle = false;
    std::optional<T> asset;
    bool isDone = true;
};

class Resources {
public:
    static void SetBuiltInFolder(const std::filesystem::path& root);
    // Null until a folder is set.
    static const ResourceFolder* BuiltIn();
    // Not owned; the bundle manager clears it (nullptr) before it goes away.
    static void SetBundles(const ResourceBundles* bundles);

    static std::string GetBundleName(std::string_view path);
    static std::string GetAssetName(std::string_view path);

    // T is one of TextAsset, Sprite, SpriteAtlas, VideoClip. None when absent; why goes to the log.
    template <class T>
    static std::optional<T> Load(std::string_view path) {
        if (const AssetContainer* bundle = LoadedBundleOf(path)) return Take(LoadFrom<T>(*bundle, GetAssetName(path)), path);
        const ResourceFolder* folder = BuiltIn();
        if (!folder) return Take(Result<T>(Fail("no built-in resources folder is set")), path);
        return Take(LoadFrom<T>(*folder, path), path);
    }

    // Every asset of type T in the path's bundle (whatever the rest of the path says) when that
    // bundle is loaded, else every built-in resource of type T under the path.
    template <class T>
    static std::vector<T> LoadAll(std::string_view path) {
        std::vector<T> assets;
        const AssetContainer* container = LoadedBundleOf(path);
        std::string_view under = container ? std::string_view() : path;
        if (!container) container = BuiltIn();
        if (!container) return assets;
        for (const std::string& name : container->AssetNames(under)) {
            auto asset = LoadFrom<T>(*container, name);
            if (asset) assets.push_back(std::move(asset.Value()));
        }
        return assets;
    }

    // A bundle is asked for the whole path as passed, not for its last segment.
    template <class T>
    static ResourceRequest<T> LoadAsync(std::string_view path) {
        ResourceRequest<T> request;
        if (const AssetContainer* bundle = LoadedBundleOf(path)) {
            request.fromBundle = true;
            request.asset = Take(LoadFrom<T>(*bundle, path), path);
        } else if (const ResourceFolder* folder = BuiltIn()) {
            request.asset = Take(LoadFrom<T>(*folder, path), path);
        }
        return request;
    }

    template <class T>
    static std::optional<T> GetObject(const ResourceRequest<T>& request) {
        if (request.fromBundle != UseAssetbundle()) return std::nullopt;
        return request.asset;
    }

private:
    static bool UseAssetbundle();
    static const AssetContainer* LoadedBundleOf(std::string_view path);
    static void LogMissing(std::string_view path, const std::string& why);

    template <class T>
    static Result<T> LoadFrom(const AssetContainer& container, std::string_view name);

    template <class T>
    static std::optional<T> Take(Result<T>&& result, std::string_view path) {
        if (result) return std::move(result.Value());
        LogMissing(path, result.Error());
        return std::nullopt;
    }
};

template <>
inline Result<TextAsset> Resources::LoadFrom<TextAsset>(const AssetContainer& container, std::string_view name) {
    return container.LoadTextAsset(name);
}
template <>
inline Result<Sprite> Resources::LoadFrom<Sprite>(const AssetContainer& container, std::string_view name) {
    return container.LoadSprite(name);
}
template <>
inline Result<SpriteAtlas> Resources::LoadFrom<SpriteAtlas>(const AssetContainer& container, std::string_view name) {
    return container.LoadSpriteAtlas(name);
}
template <>
inline Result<VideoClip> Resources::LoadFrom<VideoClip>(const AssetContainer& container, std::string_view name) {
    return container.LoadVideoClip(name);
}
