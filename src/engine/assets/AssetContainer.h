#pragma once
// Something that holds named assets: the built-in resources folder or a loaded bundle. A failure
// text says why an asset is not there (absent, unreadable, malformed).

#include "engine/assets/Sprite.h"
#include "engine/assets/SpriteAtlas.h"
#include "engine/assets/TextAsset.h"
#include "engine/assets/VideoClip.h"
#include "engine/core/Result.h"

#include <string>
#include <string_view>
#include <vector>

class AssetContainer {
public:
    virtual ~AssetContainer() = default;

    virtual Result<TextAsset> LoadTextAsset(std::string_view name) const = 0;
    virtual Result<Sprite> LoadSprite(std::string_view name) const = 0;
    virtual Result<SpriteAtlas> LoadSpriteAtlas(std::string_view name) const = 0;
    virtual Result<VideoClip> LoadVideoClip(std::string_view name) const = 0;
    // Names of the assets under a folder ("" for every asset), sorted, each as a Load* accepts it.
    virtual std::vector<std::string> AssetNames(std::string_view under) const = 0;
};
