#pragma once
// The interface language, numbered as the platform numbers system languages (the account's sysLang
// uses the same numbers). The text table and every built-in text follow it; English until the
// account says otherwise.

#include <cstdint>
#include <optional>
#include <string_view>

class TextLanguage {
public:
    static constexpr std::int32_t English = 10;
    static constexpr std::int32_t French = 14;
    static constexpr std::int32_t Korean = 23;
    static constexpr std::int32_t Spanish = 34;
    static constexpr std::int32_t ChineseSimplified = 40;

    static std::int32_t Current() { return forced.value_or(current); }
    static void Set(std::int32_t language) { current = language; }
    // A language chosen on this computer (a demo shown in Korean) wins over the account's.
    static void Force(std::optional<std::int32_t> language) { forced = language; }

    // A language by its two-letter code: en, fr, ko, es, zh.
    static std::optional<std::int32_t> FromCode(std::string_view code) {
        if (code == "en") return English;
        if (code == "fr") return French;
        if (code == "ko") return Korean;
        if (code == "es") return Spanish;
        if (code == "zh") return ChineseSimplified;
        return std::nullopt;
    }

private:
    static inline std::int32_t current = English;
    static inline std::optional<std::int32_t> forced;
};
