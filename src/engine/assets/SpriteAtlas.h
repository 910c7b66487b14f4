#pragma once
// Named rectangles of one picture. The table is JSON:
//   {"image": "thumbnailatlas.png", "width": 1024, "height": 512,
//    "sprites": [{"name": "twinkle", "x": 0, "y": 0, "width": 256, "height": 144}, ...]}

#include "engine/assets/Sprite.h"
#include "engine/core/Result.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class SpriteAtlas {
public:
    // Reads the table. The picture comes from imagePath or imageBytes (the one that is set); every
    // rectangle must lie inside the declared picture size and every name must be unique.
    static Result<SpriteAtlas> Parse(std::string name, std::string_view json, std::filesystem::path imagePath,
                                     std::shared_ptr<const std::string> imageBytes);

    const std::string& Name() const { return name; }
    // The "image" member of the table: the picture's file name beside the table.
    const std::string& ImageName() const { return imageName; }
    int Width() const { return width; }
    int Height() const { return height; }
    // The sprite of that name (exact match), or null.
    const Sprite* GetSprite(std::string_view spriteName) const;
    const std::vector<Sprite>& Sprites() const { return sprites; }

private:
    std::string name;
    std::string imageName;
    int width = 0;
    int height = 0;
    std::vector<Sprite> sprites;
    std::unordered_map<std::string, std::size_t> byName;
};
