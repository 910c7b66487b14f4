#pragma once
// Song names compared without case. Only ASCII letters change: the bytes of other UTF-8 characters
// (emoji, CJK) are kept as they are, so such names match themselves exactly.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace SongNames {
inline char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string Lower(std::string_view name) {
    std::string lower(name);
    for (char& c : lower) c = LowerAscii(c);
    return lower;
}

// Lower(a) == Lower(b), without making either.
inline bool Same(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

// Equal for names that are Same (FNV-1a over the lowered bytes): a long list of names is checked
// against a few by comparing keys first.
inline std::uint64_t Key(std::string_view name) {
    std::uint64_t key = 14695981039346656037ull;
    for (char c : name) key = (key ^ static_cast<unsigned char>(LowerAscii(c))) * 1099511628211ull;
    return key;
}
}  // namespace SongNames
