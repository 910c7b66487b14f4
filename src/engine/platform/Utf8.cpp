/*
 * Converts between UTF-8 bytes and code points. Decode and IsValid walk the text with the same
 * DecodeOne, so they agree on what is well-formed: Decode turns a bad sequence into a replacement
 * mark and goes on, while IsValid stops at it. Encode builds its result through Append, which puts
 * the same mark in place of values that UTF-8 cannot carry.
 */
#include "engine/platform/Utf8.h"

namespace {
// The defaults are the answer for a byte that cannot start a sequence. The length is never 0,
// which is what lets the callers' loops end.
struct Sequence {
    char32_t codepoint = Utf8::replacement;
    std::size_t length = 1;  // bytes taken
    bool wellFormed = false;
};

// The sequence that starts at s[i]; an ill-formed one takes its maximal subpart (at least a byte).
Sequence DecodeOne(const unsigned char* s, std::size_t n, std::size_t i) {
    // The caller guarantees i < n; later bytes are checked against n below.
    const unsigned char c = s[i];
    if (c < 0x80) return {c, 1, true};
    int length = 0;
    char32_t cp = 0;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    // C0 and C1 are left out because they could only begin overlong forms of ASCII.
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        cp = c & 0x0F;
        if (c == 0xE0) low = 0xA0;   // no overlong forms
        if (c == 0xED) high = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        cp = c & 0x07;
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        return {};
    }
    std::size_t j = i + 1;
    for (int k = 1; k < length; ++k, ++j) {
        const unsigned char lo = k == 1 ? low : 0x80;
        const unsigned char hi = k == 1 ? high : 0xBF;
        // Stops before the offending byte, so that byte is read anew as a start. E2 82 41 gives
        // one mark for the first two bytes and then the letter A.
        if (j >= n || s[j] < lo || s[j] > hi) return {Utf8::replacement, j - i, false};
        // Each further byte adds six bits: E2 82 AC starts with 2, becomes 0x82 and ends as
        // 0x20AC.
        cp = (cp << 6) | (s[j] & 0x3F);
    }
    return {cp, j - i, true};
}
}  // namespace

std::u32string Utf8::Decode(std::string_view text) {
    std::u32string out;
    // A code point takes at least one byte, so the byte count is enough room for the whole result.
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = 0; i < text.size();) {
        const Sequence sequence = DecodeOne(s, text.size(), i);
        out.push_back(sequence.codepoint);
        i += sequence.length;
    }
    return out;
}

bool Utf8::IsValid(std::string_view text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = 0; i < text.size();) {
        const Sequence sequence = DecodeOne(s, text.size(), i);
        if (!sequence.wellFormed) return false;
        i += sequence.length;
    }
    return true;
}

void Utf8::Append(std::string& out, char32_t cp) {
    // Surrogates and values above U+10FFFF are replaced first, so the branches below only write
    // well-formed sequences.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = replacement;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        // The top bits go into the lead byte, then six bits into each following one: 0x20AC
        // becomes E2 82 AC.
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string Utf8::Encode(std::u32string_view codepoints) {
    std::string out;
    out.reserve(codepoints.size());
    for (char32_t cp : codepoints) Append(out, cp);
    return out;
}
