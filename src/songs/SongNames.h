#pragma once
// Song names compared without case. Only ASCII letters change: the bytes of other UTF-8 characters
// (emoji, CJK) are kept as they are, so such names match themselves exactly.

#include <cstddef>
#include <string>
#include <string_view>

namespace SongNames {
inline std::string Lower(std::string_view name) {
    std::string lower(name);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// Lower(a) == Lower(b), without making either.
inline bool Same(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}
}  // namespace SongNames
