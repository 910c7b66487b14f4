/*
 * Folds the case of UTF-8 text through a sorted table of code point pairs. Fold maps one code
 * point by binary search, while Decode and Encode turn bytes into a code point and back. Decode
 * reports a length of 0 for whatever it does not accept, so its caller has to deal with that byte
 * itself.
 */
#include "songs/CaseFolding.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace {
struct Folding {
    std::uint32_t from, to;
};
constexpr Folding table[] = {
#include "songs/CaseFoldingTable.inc"
};
// Fold's binary search needs ascending `from` values, so a misplaced table entry stops the build.
static_assert(std::is_sorted(std::begin(table), std::end(table), [](Folding a, Folding b) { return a.from < b.from; }));

bool Continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }
}  // namespace

namespace CaseFolding {

// lower_bound gives the first entry not below the code point, which may be a larger one or the
// end, hence both checks. A code point without an entry folds to itself.
char32_t Fold(char32_t codePoint) {
    const auto found = std::lower_bound(std::begin(table), std::end(table), static_cast<std::uint32_t>(codePoint),
                                        [](Folding entry, std::uint32_t wanted) { return entry.from < wanted; });
    return found != std::end(table) && found->from == codePoint ? static_cast<char32_t>(found->to) : codePoint;
}

std::string Folded(std::string_view text) {
    std::string folded;
    folded.reserve(text.size());
    ForEachFoldedByte(text, [&folded](char byte) { folded.push_back(byte); });
    return folded;
}

namespace detail {

// `at` must lie inside the text, as the lead byte is read unchecked. For C3 89 the lead gives 3,
// then (3 << 6) | 9 = 0xC9, with length 2.
Decoded Decode(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    char32_t codePoint = 0;
    char32_t least = 0;  // the smallest code point of that length: shorter forms are ill-formed
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, codePoint = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, codePoint = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, codePoint = lead & 0x07, least = 0x10000;
    } else {
        // ASCII bytes end here too, along with stray continuation bytes and C0, C1 and F5 to FF,
        // which start no valid sequence.
        return {0, 0};
    }
    // Checked before the loop, so a sequence cut off by the end of the text is never read past it.
    if (at + length > text.size()) return {0, 0};
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[at + i]);
        if (!Continuation(byte)) return {0, 0};
        codePoint = (codePoint << 6) | (byte & 0x3F);
    }
    // Refuses overlong forms (E0 80 80 gives 0, below 0x800), values past the Unicode range (F4 90
    // 80 80 gives 0x110000) and surrogates.
    if (codePoint < least || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return {0, 0};
    return {codePoint, length};
}

// Writes no terminator: the returned count tells how many bytes of `out` are set. The code point
// isn't checked, so it must be at most 0x10FFFF. 0xE9 becomes C3 A9.
std::size_t Encode(char32_t codePoint, char out[4]) {
    if (codePoint < 0x80) {
        out[0] = static_cast<char>(codePoint);
        return 1;
    }
    if (codePoint < 0x800) {
        out[0] = static_cast<char>(0xC0 | (codePoint >> 6));
        out[1] = static_cast<char>(0x80 | (codePoint & 0x3F));
        return 2;
    }
    if (codePoint < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (codePoint >> 12));
        out[1] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (codePoint & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (codePoint >> 18));
    out[1] = static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (codePoint & 0x3F));
    return 4;
}

}  // namespace detail
}  // namespace CaseFolding
