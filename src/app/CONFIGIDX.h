#pragma once
// The persisted settings. The text of a member's name is the key its value is stored under, so
// names and values never change.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

enum class CONFIGIDX : std::int32_t {
    DEVICE_UNIQUE_IDENTIFIER = 0,
    SERVER_PHASE = 1,
    LOGIN_ACCID = 2,
    SESSION = 3,
    LANGUAGE = 4,
    URLSCHEME_MESSAGE = 6,
    CHECK_EMAIL = 7,
    SESSIONEXPDATE = 8,
    LAST_PHASE = 9,         // the phase of the last start-up with the network
    PENDING_FAVORITES = 10, // hearts given with no network, to be sent at the next login
    // The parents' watching timer.
    TIMER_LIMIT_MINUTES = 40,
    TIMER_BEDTIME = 41,
    TIMER_WATCHED_SECONDS = 42,
    TIMER_WATCHED_DATE = 43,
};

// The member's name; a value without a member gives its decimal digits.
std::string CONFIGIDXName(CONFIGIDX member);
std::optional<CONFIGIDX> CONFIGIDXFromName(std::string_view name);
