#pragma once
// The interface language, numbered as the platform numbers system languages (the account's sysLang
// uses the same numbers). The text table and every built-in text follow it; English until the
// account says otherwise.

#include <cstdint>

class TextLanguage {
public:
    static constexpr std::int32_t English = 10;
    static constexpr std::int32_t French = 14;
    static constexpr std::int32_t Korean = 23;
    static constexpr std::int32_t Spanish = 34;
    static constexpr std::int32_t ChineseSimplified = 40;

    static std::int32_t Current() { return current; }
    static void Set(std::int32_t language) { current = language; }

private:
    static inline std::int32_t current = English;
};
