/*
 * Holds pictures as 32-bit ARGB surfaces and hands out smoothly scaled copies of parts of them.
 * The factory functions build or convert the surface, and the texture owns it until its
 * destructor. ScaledCopy looks for a matching copy in a list ordered by use and calls ScaleSmooth
 * only on a miss. A change of pixels has to go through DropScaledCopies, which frees the copies
 * and takes a new stamp, so that neither old copies nor an old stamp outlive the pixels they came
 * from.
 */
#include "engine/platform/Texture.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace {
// Sizes below 1 are raised to 1, so an empty picture still gets a surface, and the fill makes it
// fully transparent. Returns null when SDL cannot allocate; the caller owns the result.
SDL_Surface* NewArgb(int width, int height) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, std::max(width, 1), std::max(height, 1), 32,
                                                    SDL_PIXELFORMAT_ARGB8888);
    if (s) SDL_FillRect(s, nullptr, 0);
    return s;
}

// Bilinear scaling alone aliases when shrinking a lot, so large reductions halve step by step first
// (a cheap box filter); the result is cached, so quality costs nothing per frame.
SDL_Surface* ScaleSmooth(SDL_Surface* source, SDL_Rect from, int width, int height) {
    // Working on a cut-out of the sprite keeps neighbouring atlas pixels from bleeding into its
    // edges. Parts of `from` outside the source stay transparent.
    SDL_Surface* current = NewArgb(from.w, from.h);
    if (!current) return nullptr;
    // The renderer leaves its last tint on the texture; the copy must be of the plain pixels.
    SDL_SetSurfaceColorMod(source, 255, 255, 255);
    SDL_SetSurfaceAlphaMod(source, 255);
    // Without blending, the alpha values are copied as they are instead of being mixed into the
    // empty target.
    SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
    SDL_BlitSurface(source, &from, current, nullptr);
    // Both sides must be at least twice the target. From 1000x600 to 100x100 the steps are 500x300
    // and 250x150; then 150 is below 200 and the last stretch does the rest.
    while (current->w >= width * 2 && current->h >= height * 2) {
        SDL_Surface* half = NewArgb(current->w / 2, current->h / 2);
        // Out of memory here only costs quality: the last stretch starts from the larger picture.
        if (!half) break;
        SDL_SoftStretchLinear(current, nullptr, half, nullptr);
        SDL_FreeSurface(current);
        current = half;
    }
    if (current->w == width && current->h == height) return current;
    SDL_Surface* result = NewArgb(width, height);
    if (result) SDL_SoftStretchLinear(current, nullptr, result, nullptr);
    SDL_FreeSurface(current);
    return result;
}
}  // namespace

namespace {
// One counter serves all textures, so two of them never carry the same stamp. The first stamp is
// 1. The counter has no lock, in keeping with main-thread use.
std::uint64_t NextStamp() {
    static std::uint64_t last = 0;
    return ++last;
}
}  // namespace

Texture::Texture(SDL_Surface* argbSurface) : surface(argbSurface), stamp(NextStamp()) {}

Texture::~Texture() {
    DropScaledCopies();
    SDL_FreeSurface(surface);
}

std::shared_ptr<Texture> Texture::Create(int width, int height) {
    return std::shared_ptr<Texture>(new Texture(NewArgb(width, height)));
}

std::shared_ptr<Texture> Texture::FromPixels(int width, int height, std::span<const std::uint32_t> argb) {
    auto texture = Create(width, height);
    // With fewer pixels than width x height nothing is copied and the texture stays transparent.
    // The rows are taken as tightly packed, 4 bytes a pixel.
    if (argb.size() >= static_cast<std::size_t>(width) * height) texture->UpdatePixels(argb.data(), width * 4);
    return texture;
}

// The caller gives up `source` in all cases: it is either kept or freed after conversion. A null
// source or a failed conversion yields a transparent 1x1 texture, so the returned pointer is never
// null.
std::shared_ptr<Texture> Texture::Adopt(SDL_Surface* source) {
    if (!source) return Create(1, 1);
    SDL_Surface* argb = source;
    if (source->format->format != SDL_PIXELFORMAT_ARGB8888) {
        argb = SDL_ConvertSurfaceFormat(source, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(source);
        if (!argb) return Create(1, 1);
    }
    return std::shared_ptr<Texture>(new Texture(argb));
}

int Texture::Width() const { return surface ? surface->w : 0; }
int Texture::Height() const { return surface ? surface->h : 0; }

RenderColor Texture::PixelAt(int x, int y) const {
    if (!surface || x < 0 || y < 0 || x >= surface->w || y >= surface->h) return {0, 0, 0, 0};
    const auto* row = static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch;
    // The word is copied out and split by shifts: 0x80FF0000 gives red 255, green 0, blue 0, alpha
    // 128. Outside the picture the answer is transparent black.
    std::uint32_t p;
    std::memcpy(&p, row + x * 4, 4);
    return {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8), static_cast<std::uint8_t>(p),
            static_cast<std::uint8_t>(p >> 24)};
}

void Texture::UpdatePixels(const std::uint32_t* argb, int pitchBytes) {
    if (!surface || !argb) return;
    const auto* from = reinterpret_cast<const std::uint8_t*>(argb);
    auto* to = static_cast<std::uint8_t*>(surface->pixels);
    // Rows are copied one by one because the two pitches may differ; the source must hold as many
    // rows as the surface, each with its full width.
    for (int y = 0; y < surface->h; ++y)
        std::memcpy(to + y * surface->pitch, from + static_cast<std::ptrdiff_t>(y) * pitchBytes, surface->w * 4);
    DropScaledCopies();
}

std::uint8_t* Texture::MutablePixels() { return surface ? static_cast<std::uint8_t*>(surface->pixels) : nullptr; }

int Texture::PitchBytes() const { return surface ? surface->pitch : 0; }

SDL_Surface* Texture::ScaledCopy(PixelRect sprite, int width, int height) {
    if (!surface || width <= 0 || height <= 0) return nullptr;
    // The unscaled case returns the texture's own surface, which is not in the list. Whatever is
    // returned belongs to the texture, and the caller must not free it.
    if (sprite == PixelRect{0, 0, surface->w, surface->h} && width == surface->w && height == surface->h) return surface;
    for (auto it = scaled.begin(); it != scaled.end(); ++it) {
        if (it->sprite == sprite && it->width == width && it->height == height) {
            // Moving the hit to the front keeps the list in order of use. Splicing relinks the
            // node, so `it` stays valid for the return.
            scaled.splice(scaled.begin(), scaled, it);
            return it->surface;
        }
    }
    SDL_Surface* copy = ScaleSmooth(surface, SDL_Rect{sprite.x, sprite.y, sprite.width, sprite.height}, width, height);
    if (!copy) return nullptr;
    scaled.push_front({sprite, width, height, copy});
    // The new copy sits at the front, so the one freed at the back is never the one about to be
    // returned.
    if (scaled.size() > maxScaledCopies) {
        SDL_FreeSurface(scaled.back().surface);
        scaled.pop_back();
    }
    return copy;
}

// List entries do not free their surfaces themselves, hence the loop before clear. Pointers to
// cached copies handed out earlier are dead afterwards.
void Texture::DropScaledCopies() {
    for (Scaled& s : scaled) SDL_FreeSurface(s.surface);
    scaled.clear();
    stamp = NextStamp();
}
