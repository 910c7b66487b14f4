/*
 * Translates settings to the text keys they are stored under and back; both directions search one
 * constant table in order, so they cannot disagree about a name.
 */
#include "app/CONFIGIDX.h"

#include <array>
#include <utility>

namespace {
// The count is spelled out: a new member needs a row and a larger number, or its name falls back
// to digits.
constexpr std::array<std::pair<CONFIGIDX, std::string_view>, 14> names{{
    {CONFIGIDX::DEVICE_UNIQUE_IDENTIFIER, "DEVICE_UNIQUE_IDENTIFIER"},
    {CONFIGIDX::SERVER_PHASE, "SERVER_PHASE"},
    {CONFIGIDX::LOGIN_ACCID, "LOGIN_ACCID"},
    {CONFIGIDX::SESSION, "SESSION"},
    {CONFIGIDX::LANGUAGE, "LANGUAGE"},
    {CONFIGIDX::URLSCHEME_MESSAGE, "URLSCHEME_MESSAGE"},
    {CONFIGIDX::CHECK_EMAIL, "CHECK_EMAIL"},
    {CONFIGIDX::SESSIONEXPDATE, "SESSIONEXPDATE"},
    {CONFIGIDX::LAST_PHASE, "LAST_PHASE"},
    {CONFIGIDX::PENDING_FAVORITES, "PENDING_FAVORITES"},
    {CONFIGIDX::TIMER_LIMIT_MINUTES, "TIMER_LIMIT_MINUTES"},
    {CONFIGIDX::TIMER_BEDTIME, "TIMER_BEDTIME"},
    {CONFIGIDX::TIMER_WATCHED_SECONDS, "TIMER_WATCHED_SECONDS"},
    {CONFIGIDX::TIMER_WATCHED_DATE, "TIMER_WATCHED_DATE"},
}};
}  // namespace

std::string CONFIGIDXName(CONFIGIDX member) {
    for (const auto& [value, name] : names)
        if (value == member) return std::string(name);
    // Value 5 has no member and gives "5", which CONFIGIDXFromName does not turn back.
    return std::to_string(static_cast<std::int32_t>(member));
}

std::optional<CONFIGIDX> CONFIGIDXFromName(std::string_view name) {
    for (const auto& [value, text] : names)
        if (text == name) return value;
    return std::nullopt;
}
