/*
 * Reads a picture from a file or from bytes in memory, decodes it with SDL_image and hands the
 * decoded surface to a texture. Both ways in set up the decoders first and turn a failure into an
 * error text naming the picture.
 */
#include "engine/platform/ImageLoader.h"

#include <SDL.h>
#include <SDL_image.h>

#include <fmt/format.h>

#include <system_error>

namespace {
void InitOnce() {
    // A static local is initialised during the first call only, so later loads skip IMG_Init.
    static const int flags = IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    (void)flags;
}
}  // namespace

Result<std::shared_ptr<Texture>> ImageLoader::Load(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return Fail(fmt::format("picture file not found: {}", path.string()));
    InitOnce();
    SDL_Surface* surface = IMG_Load(path.c_str());
    if (!surface) return Fail(fmt::format("cannot decode picture {}: {}", path.string(), IMG_GetError()));
    return Texture::Adopt(surface);
}

Result<std::shared_ptr<Texture>> ImageLoader::LoadFromMemory(std::span<const std::uint8_t> bytes, std::string_view name) {
    if (bytes.empty()) return Fail(fmt::format("cannot decode picture {}: no data", name));
    InitOnce();
    SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!stream) return Fail(fmt::format("cannot decode picture {}: {}", name, SDL_GetError()));
    // The 1 makes SDL_image close the stream itself, also when decoding fails.
    SDL_Surface* surface = IMG_Load_RW(stream, 1);
    if (!surface) return Fail(fmt::format("cannot decode picture {}: {}", name, IMG_GetError()));
    return Texture::Adopt(surface);
}
