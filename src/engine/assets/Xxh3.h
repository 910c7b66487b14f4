#pragma once
// XXH3-128 digests, the hash of bundle files. The text form is 32 lower-case hex digits of the
// canonical (big-endian) digest, the same as `xxhsum -H2` prints.

#include "engine/core/Result.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

class Xxh3 {
public:
    Xxh3();
    ~Xxh3();
    Xxh3(const Xxh3&) = delete;
    Xxh3& operator=(const Xxh3&) = delete;

    void Update(const void* data, std::size_t size);
    void Update(std::string_view bytes) { Update(bytes.data(), bytes.size()); }
    // The digest of everything so far (more updates may follow).
    std::string HexDigest() const;

    static std::string Hex(std::string_view bytes);
    // Streams the file through a fixed buffer.
    static Result<std::string> HashFile(const std::filesystem::path& file);
    // 32 lower-case hex digits.
    static bool IsHashText(std::string_view text);

private:
    void* state;  // XXH3_state_t*
};
