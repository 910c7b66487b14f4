/*
 * Keeps one process-wide cache of textures in three maps: pictures from files by path, pictures
 * from memory by the address of their bytes, and generated rounded rectangles by size and radius.
 * For prefers a sprite's bytes over its path, decodes on the first request and stores the result
 * even when decoding failed. The textures are shared, so callers may hold them beyond the cache's
 * own entry.
 */
#include "engine/widgets/SpriteTextures.h"

#include "engine/core/Log.h"
#include "engine/platform/ImageLoader.h"
#include "engine/platform/Texture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <tuple>
#include <vector>

namespace {
struct Cache {
    std::map<std::string, std::shared_ptr<Texture>> files;  // null: failed once, not retried
    // The key is a bare address, which other bytes may get once the first are freed. The weak
    // pointer tells whether an entry still belongs to the bytes asked for, without keeping them
    // alive.
    std::map<const std::string*, std::pair<std::weak_ptr<const std::string>, std::shared_ptr<Texture>>> memory;
    std::map<std::tuple<int, int, int>, std::shared_ptr<Texture>> rounded;
};
Cache& TheCache() {
    static Cache cache;
    return cache;
}
}  // namespace

std::shared_ptr<Texture> SpriteTextures::For(const Sprite& sprite) {
    Cache& cache = TheCache();
    if (sprite.imageBytes) {
        auto it = cache.memory.find(sprite.imageBytes.get());
        // A hit needs the same living bytes, not just the same address. The stored texture may be
        // null, from a decode that failed earlier.
        if (it != cache.memory.end() && it->second.first.lock() == sprite.imageBytes) return it->second.second;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(sprite.imageBytes->data());
        auto loaded = ImageLoader::LoadFromMemory(std::span(bytes, sprite.imageBytes->size()), sprite.name);
        std::shared_ptr<Texture> texture;
        if (loaded) texture = loaded.Value();
        else Log::Error("image: {}", loaded.Error());
        // Every bundle load hands out fresh bytes: pictures of bytes that are gone leave here.
        std::erase_if(cache.memory, [](const auto& entry) { return entry.second.first.expired(); });
        cache.memory[sprite.imageBytes.get()] = {sprite.imageBytes, texture};
        return texture;
    }
    if (sprite.imagePath.empty()) return nullptr;
    const std::string key = sprite.imagePath.string();
    if (auto it = cache.files.find(key); it != cache.files.end()) return it->second;
    auto loaded = ImageLoader::Load(sprite.imagePath);
    std::shared_ptr<Texture> texture;
    if (loaded) texture = loaded.Value();
    else Log::Error("image: {}", loaded.Error());
    cache.files[key] = texture;
    return texture;
}

std::shared_ptr<Texture> SpriteTextures::RoundedRectangle(int width, int height, int radius) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    // Clamped before the lookup, so requests that end in the same shape share a texture: 10 by 6
    // with radius 5 becomes radius 3.
    radius = std::clamp(radius, 0, std::min(width, height) / 2);
    auto& slot = TheCache().rounded[{width, height, radius}];
    if (slot) return slot;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height, 0xFFFFFFFFu);
    // Coverage of each corner pixel by the quarter circle, sampled 4x4 for a smooth edge.
    for (int y = 0; y < radius; ++y)
        for (int x = 0; x < radius; ++x) {
            int inside = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) {
                    // Distances run from the arc's centre, radius pixels in from both edges, to
                    // the middle of each of the 16 sample cells.
                    const float dx = radius - (x + (sx + 0.5f) / 4), dy = radius - (y + (sy + 0.5f) / 4);
                    inside += dx * dx + dy * dy <= float(radius * radius) ? 1 : 0;
                }
            // With radius 1, 13 of the 16 samples fall inside, so alpha is 13 * 255 / 16 = 207.
            const std::uint32_t alpha = static_cast<std::uint32_t>(inside * 255 / 16);
            const std::uint32_t pixel = (alpha << 24) | 0x00FFFFFFu;
            auto at = [&](int px, int py) -> std::uint32_t& { return pixels[static_cast<std::size_t>(py) * width + px]; };
            // One quarter is computed and mirrored into the other three corners. They cannot
            // overlap, as the radius is at most half of the shorter side.
            at(x, y) = pixel;
            at(width - 1 - x, y) = pixel;
            at(x, height - 1 - y) = pixel;
            at(width - 1 - x, height - 1 - y) = pixel;
        }
    slot = Texture::FromPixels(width, height, pixels);
    return slot;
}

// Also forgets the failed files, so they are tried again on the next request.
void SpriteTextures::Clear() { TheCache() = Cache{}; }
