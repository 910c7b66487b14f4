#pragma once
// A picture in memory, ready to draw: 32-bit pixels with straight alpha. Shared by everything
// that shows it (many sprites of one atlas share one texture). Main thread only.
//
// Drawing a texture at a size other than its own uses a smoothly scaled copy that is kept for the
// next frames, since interface pictures are drawn at the same size frame after frame. Copies are
// kept per sprite and size (an atlas serves many sprites), the least recently used dropped first.

#include "engine/platform/RenderTypes.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <span>

struct SDL_Surface;

class Texture {
public:
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // A transparent texture (for pictures written later, such as video frames).
    static std::shared_ptr<Texture> Create(int width, int height);
    // Pixels as 0xAARRGGBB words, row after row.
    static std::shared_ptr<Texture> FromPixels(int width, int height, std::span<const std::uint32_t> argb);
    // Takes ownership of a surface of any format (converted once here).
    static std::shared_ptr<Texture> Adopt(SDL_Surface* surface);

    int Width() const;
    int Height() const;
    RenderColor PixelAt(int x, int y) const;

    // Replaces every pixel (0xAARRGGBB words; pitch in bytes between rows).
    void UpdatePixels(const std::uint32_t* argb, int pitchBytes);
    // For a writer that fills the pixels in place (video frames, saving a copy): the first row's
    // first byte and the bytes between rows. Call PixelsChanged after writing.
    std::uint8_t* MutablePixels();
    int PitchBytes() const;
    void PixelsChanged() { DropScaledCopies(); }

    // For the renderer: the pixels, and a copy of `sprite` scaled to width x height (the texture
    // itself when no scaling is needed). The copy stays valid until the next call.
    static constexpr std::size_t maxScaledCopies = 256;
    SDL_Surface* Surface() const { return surface; }
    SDL_Surface* ScaledCopy(PixelRect sprite, int width, int height);
    void DropScaledCopies();
    // Unique to these pixels: a new texture or a change of its pixels (which drops the scaled
    // copies) takes a new one, so a frame can tell whether a picture it draws changed.
    std::uint64_t ContentStamp() const { return stamp; }

private:
    explicit Texture(SDL_Surface* argbSurface);

    struct Scaled {
        PixelRect sprite;
        int width;
        int height;
        SDL_Surface* surface;
    };
    SDL_Surface* surface = nullptr;
    std::list<Scaled> scaled;
    std::uint64_t stamp = 0;  // most recently used first
};
