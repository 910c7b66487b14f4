#pragma once
// A rectangle of an encoded picture. The picture is either a file (built-in resources) or encoded
// bytes held in memory (a bundle entry); decoding is left to whoever draws it, so a sprite is cheap
// to pass around and many sprites of one atlas share one picture.

#include <filesystem>
#include <memory>
#include <string>

struct SpriteRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const SpriteRect&) const = default;
};

struct Sprite {
    std::string name;
    std::filesystem::path imagePath;               // the encoded picture on disk, or empty
    std::shared_ptr<const std::string> imageBytes;  // the encoded picture in memory, or null
    SpriteRect rect;                                // in pixels of the picture, origin top left
};
