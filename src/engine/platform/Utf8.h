#pragma once
// UTF-8 decoding that never fails: each ill-formed sequence becomes one U+FFFD (the "maximal
// subpart" rule), so a broken text from a file or a server still draws, with visible marks.

#include <string>
#include <string_view>

class Utf8 {
public:
    static constexpr char32_t replacement = 0xFFFD;

    static std::u32string Decode(std::string_view text);
    // True when the text is well-formed UTF-8 throughout (a U+FFFD written as such counts as well-formed).
    static bool IsValid(std::string_view text);
    static std::string Encode(std::u32string_view codepoints);
    static void Append(std::string& out, char32_t codepoint);
};
