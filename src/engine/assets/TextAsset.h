#pragma once
// Raw bytes under a name: text tables, shipped database copies, JSON documents.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

struct TextAsset {
    std::string name;
    std::string bytes;  // the file's contents, unchanged (texts are UTF-8)

    std::string_view Text() const { return bytes; }
    std::span<const std::byte> Bytes() const { return std::as_bytes(std::span(bytes.data(), bytes.size())); }
};
