#pragma once
// Song names compared without case. Only ASCII letters change: the bytes of other UTF-8 characters
// (emoji, CJK) are kept as they are, so such names match themselves exactly.

#include <string>
#include <string_view>

namespace SongNames {
inline std::string Lower(std::string_view name) {
    std::string lower(name);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}
}  // namespace SongNames
