/*
 * Checks the scheme of an address, then decodes the rest byte by byte into the message. The first
 * bad escape ends the decoding, so a caller gets either the whole message or an error.
 */
#include "launcher/LaunchAddress.h"

#include <cctype>

namespace {
constexpr std::string_view separator = "://";

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Schemes are case-insensitive.
bool StartsWithScheme(std::string_view text) {
    const std::string_view scheme = LaunchAddress::Scheme;
    // This length check keeps text[i] in range below.
    if (text.size() < scheme.size() + separator.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != scheme[i]) return false;
    return text.substr(scheme.size(), separator.size()) == separator;
}
}  // namespace

Result<std::string> LaunchAddress::Message(std::string_view address) {
    if (!StartsWithScheme(address))
        return Fail("not a " + std::string(Scheme) + ":// address: " + std::string(address));
    const std::string_view encoded = address.substr(Scheme.size() + separator.size());
    std::string message;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        if (encoded[i] != '%') {
            message.push_back(encoded[i]);
            continue;
        }
        // Both digits must be present: a trailing "%3" fails here before the second one is read.
        const int high = i + 2 < encoded.size() ? HexValue(encoded[i + 1]) : -1;
        const int low = high >= 0 ? HexValue(encoded[i + 2]) : -1;
        // "%00" is refused like a bad digit, so an escape cannot put a zero byte in the message.
        if (low < 0 || (high == 0 && low == 0)) return Fail("broken % escape in the address: " + std::string(address));
        // For "%3F" this is 3 * 16 + 15 = 63, the character "?".
        message.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return message;
}
