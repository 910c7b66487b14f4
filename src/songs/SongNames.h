#pragma once
// Song names compared without case, in every script: both sides are lowered by Unicode simple case
// folding ("Étoile" matches "étoile", "ÜBER" "über", "Ёлочка" "ёлочка"). Characters without case
// (emoji, CJK) and bytes that are not well-formed UTF-8 are kept as they are, so such names match
// themselves exactly.

#include "songs/CaseFolding.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace SongNames {
inline std::string Lower(std::string_view name) { return CaseFolding::Folded(name); }

// Lower(a) == Lower(b).
inline bool Same(std::string_view a, std::string_view b) { return a == b || Lower(a) == Lower(b); }

// Equal for names that are Same (FNV-1a over the lowered bytes): a long list of names is checked
// against a few by comparing keys first.
inline std::uint64_t Key(std::string_view name) {
    std::uint64_t key = 14695981039346656037ull;
    CaseFolding::ForEachFoldedByte(name, [&key](char c) { key = (key ^ static_cast<unsigned char>(c)) * 1099511628211ull; });
    return key;
}
}  // namespace SongNames
