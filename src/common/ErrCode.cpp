/*
 * Converts result codes to text and back through one table of member names. Both directions scan
 * that table first and use decimal digits for what it does not hold, so a code unknown to this
 * program survives a round trip. A member added to the enumeration but not here still works, but
 * appears as its number.
 */
#include "common/ErrCode.h"

#include <array>
#include <charconv>
#include <utility>

namespace {
// The size must be raised with each new entry. Too many entries do not compile, but too few do:
// the spare places become code 0 with an empty name, and ParseErrCode would then read an empty
// text as NONE.
constexpr std::array<std::pair<ErrCode, std::string_view>, 46> names{{
    {ErrCode::NONE, "NONE"},
    {ErrCode::UNKNOWN, "UNKNOWN"},
    {ErrCode::SYS_MSG_TYPE_INVALID, "SYS_MSG_TYPE_INVALID"},
    {ErrCode::SYS_VERSION_UPGRADE_REQUIRED, "SYS_VERSION_UPGRADE_REQUIRED"},
    {ErrCode::SYS_SESSION_REQUIRED, "SYS_SESSION_REQUIRED"},
    {ErrCode::SYS_PARAM_REQUIRED, "SYS_PARAM_REQUIRED"},
    {ErrCode::SYS_MASTER_DATA_TABLE_NOT_FOUND, "SYS_MASTER_DATA_TABLE_NOT_FOUND"},
    {ErrCode::SYS_MASTER_DATA_INFO_NOT_FOUND, "SYS_MASTER_DATA_INFO_NOT_FOUND"},
    {ErrCode::SYS_EMAIL_REQUIRED, "SYS_EMAIL_REQUIRED"},
    {ErrCode::SYS_NOT_ALLOWED, "SYS_NOT_ALLOWED"},
    {ErrCode::SYS_ALREADY_EXIST, "SYS_ALREADY_EXIST"},
    {ErrCode::SYS_EMAIL_ALREADY_IN_USE, "SYS_EMAIL_ALREADY_IN_USE"},
    {ErrCode::ACCOUNT_GET_ITEM_FAILED, "ACCOUNT_GET_ITEM_FAILED"},
    {ErrCode::ACCOUNT_PUT_ITEM_FAILED, "ACCOUNT_PUT_ITEM_FAILED"},
    {ErrCode::ACCOUNT_UPDATE_ITEM_FAILED, "ACCOUNT_UPDATE_ITEM_FAILED"},
    {ErrCode::ACCOUNT_NOT_FOUND, "ACCOUNT_NOT_FOUND"},
    {ErrCode::ACCOUNT_OS_GET_ITEM_FAILED, "ACCOUNT_OS_GET_ITEM_FAILED"},
    {ErrCode::ACCOUNT_OS_PUT_ITEM_FAILED, "ACCOUNT_OS_PUT_ITEM_FAILED"},
    {ErrCode::ACCOUNT_DELETE_ITEM_FAILED, "ACCOUNT_DELETE_ITEM_FAILED"},
    {ErrCode::ACCOUNT_OS_UPDATE_ITEM_FAILED, "ACCOUNT_OS_UPDATE_ITEM_FAILED"},
    {ErrCode::ACCOUNT_OS_DELETE_ITEM_FAILED, "ACCOUNT_OS_DELETE_ITEM_FAILED"},
    {ErrCode::PROFILE_QUERY_ITEMS_FAILED, "PROFILE_QUERY_ITEMS_FAILED"},
    {ErrCode::PROFILE_PUT_ITEM_FAILED, "PROFILE_PUT_ITEM_FAILED"},
    {ErrCode::PROFILE_DELETE_ITEM_FAILED, "PROFILE_DELETE_ITEM_FAILED"},
    {ErrCode::PROFILE_UPDATE_ITEM_FAILED, "PROFILE_UPDATE_ITEM_FAILED"},
    {ErrCode::PROFILE_GET_ITEM_FAILED, "PROFILE_GET_ITEM_FAILED"},
    {ErrCode::PROFILE_BOOKS_NOT_FOUND, "PROFILE_BOOKS_NOT_FOUND"},
    {ErrCode::PROFILE_SONGS_NOT_FOUND, "PROFILE_SONGS_NOT_FOUND"},
    {ErrCode::PROFILE_POBO_RHYME_LESSON_NOT_FOUND, "PROFILE_POBO_RHYME_LESSON_NOT_FOUND"},
    {ErrCode::PROFILE_NOT_FOUND, "PROFILE_NOT_FOUND"},
    {ErrCode::WEATHER_GET_GEO_INFO_FAILED, "WEATHER_GET_GEO_INFO_FAILED"},
    {ErrCode::WEATHER_PARSE_GEO_INFO_FAILED, "WEATHER_PARSE_GEO_INFO_FAILED"},
    {ErrCode::WEATHER_GET_ITEM_FAILED, "WEATHER_GET_ITEM_FAILED"},
    {ErrCode::WEATHER_PUT_ITEM_FAILED, "WEATHER_PUT_ITEM_FAILED"},
    {ErrCode::WEATHER_UPDATE_ITEM_FAILED, "WEATHER_UPDATE_ITEM_FAILED"},
    {ErrCode::LEGACY_RIDUDIRO_QUERY_ITEMS_FAILED, "LEGACY_RIDUDIRO_QUERY_ITEMS_FAILED"},
    {ErrCode::LEGACY_RIDUDIRO_PUT_ITEM_FAILED, "LEGACY_RIDUDIRO_PUT_ITEM_FAILED"},
    {ErrCode::LEGACY_RIDUDIRO_TOO_MANY_DEVICES, "LEGACY_RIDUDIRO_TOO_MANY_DEVICES"},
    {ErrCode::USER_GET_ITEM_FAILED, "USER_GET_ITEM_FAILED"},
    {ErrCode::USER_PUT_ITEM_FAILED, "USER_PUT_ITEM_FAILED"},
    {ErrCode::USER_UPDATE_ITEM_FAILED, "USER_UPDATE_ITEM_FAILED"},
    {ErrCode::USER_PASSWD_INVALID, "USER_PASSWD_INVALID"},
    {ErrCode::USER_EMAIL_INVALID, "USER_EMAIL_INVALID"},
    {ErrCode::USER_NOT_FOUND, "USER_NOT_FOUND"},
    {ErrCode::USER_DELETE_ITEM_FAILED, "USER_DELETE_ITEM_FAILED"},
    {ErrCode::END, "END"},
}};
}  // namespace

// For example, 1204 gives "ACCOUNT_NOT_FOUND", while 1234, which has no entry, gives "1234".
std::string ErrCodeName(ErrCode code) {
    for (const auto& [member, name] : names)
        if (member == code) return std::string(name);
    return std::to_string(static_cast<std::int32_t>(code));
}

// Names must match exactly, including case, so "none" is refused. Digits of a known member work
// too: "1204" gives ACCOUNT_NOT_FOUND.
std::optional<ErrCode> ParseErrCode(std::string_view text) {
    for (const auto& [member, name] : names)
        if (name == text) return member;
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // The whole text must be one number: "12x" stops early at the "x", and "99999999999" exceeds
    // 32 bits, so both give nothing. from_chars takes a leading minus but neither a plus sign nor
    // leading spaces.
    if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
    // The enumeration has a fixed underlying type, so a value without a member, such as 1234, is
    // still a valid ErrCode. Code that switches over the result must expect such values.
    return static_cast<ErrCode>(value);
}
