#pragma once
// The built-in resources: a folder shipped with the application. A resource path names a file
// relative to the folder without its extension ("Table/UI_LOCAL_MSG" is Table/UI_LOCAL_MSG.txt), so
// content can change format without code changing its paths. Paths are matched exactly (case
// included); a path that could leave the folder (absolute, "..", NUL, backslash) is refused.

#include "engine/assets/AssetContainer.h"

#include <filesystem>
#include <span>
#include <string_view>

class ResourceFolder : public AssetContainer {
public:
    explicit ResourceFolder(std::filesystem::path root);

    const std::filesystem::path& Root() const { return root; }

    // The file a resource path names among the given extensions (without the dot, in order of
    // preference); with no extensions any extension will do and the alphabetically first wins.
    Result<std::filesystem::path> Find(std::string_view path, std::span<const std::string_view> extensions = {}) const;
    // Null when the path is safe to join to the folder, else why not.
    static const char* CheckPath(std::string_view path);

    Result<TextAsset> LoadTextAsset(std::string_view path) const override;
    Result<Sprite> LoadSprite(std::string_view path) const override;
    // The atlas table (.json) and the picture it names, beside it.
    Result<SpriteAtlas> LoadSpriteAtlas(std::string_view path) const override;
    Result<VideoClip> LoadVideoClip(std::string_view path) const override;
    std::vector<std::string> AssetNames(std::string_view under) const override;

private:
    std::filesystem::path root;
};
