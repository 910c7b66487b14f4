#pragma once
// Decoded pictures of sprites, shared by every image that shows the same picture, and the plain
// rounded rectangles images draw. Main thread only. A picture that cannot be decoded is reported
// once (naming the file) and then drawn as nothing.

#include "engine/assets/Sprite.h"

#include <memory>

class Texture;

class SpriteTextures {
public:
    static std::shared_ptr<Texture> For(const Sprite& sprite);
    // A white rectangle of that pixel size with rounded, smoothed corners.
    static std::shared_ptr<Texture> RoundedRectangle(int width, int height, int radius);
    static void Clear();
};
