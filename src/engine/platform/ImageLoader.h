#pragma once
// Decodes pictures (PNG, JPEG) into textures. Failures name the file, since a picture that does not
// show is otherwise hard to trace back.

#include "engine/core/Result.h"
#include "engine/platform/Texture.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string_view>

class ImageLoader {
public:
    static Result<std::shared_ptr<Texture>> Load(const std::filesystem::path& path);
    // Encoded bytes held in memory (a bundle entry); `name` is used in error texts.
    static Result<std::shared_ptr<Texture>> LoadFromMemory(std::span<const std::uint8_t> bytes, std::string_view name);
};
