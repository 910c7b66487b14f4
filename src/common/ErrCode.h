#pragma once
// The server's result code in every answer; only NONE is success. Travels as its integer value; a
// value the server sends outside these members is kept and shown as its digits.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

enum class ErrCode : std::int32_t {
    NONE = 0,
    UNKNOWN = 1,
    SYS_MSG_TYPE_INVALID = 1001,
    SYS_VERSION_UPGRADE_REQUIRED = 1002,
    SYS_SESSION_REQUIRED = 1003,
    SYS_PARAM_REQUIRED = 1004,
    SYS_MASTER_DATA_TABLE_NOT_FOUND = 1005,
    SYS_MASTER_DATA_INFO_NOT_FOUND = 1006,
    SYS_EMAIL_REQUIRED = 1007,
    SYS_NOT_ALLOWED = 1008,
    SYS_ALREADY_EXIST = 1009,
    SYS_EMAIL_ALREADY_IN_USE = 1010,
    ACCOUNT_GET_ITEM_FAILED = 1201,
    ACCOUNT_PUT_ITEM_FAILED = 1202,
    ACCOUNT_UPDATE_ITEM_FAILED = 1203,
    ACCOUNT_NOT_FOUND = 1204,
    ACCOUNT_OS_GET_ITEM_FAILED = 1205,
    ACCOUNT_OS_PUT_ITEM_FAILED = 1206,
    ACCOUNT_DELETE_ITEM_FAILED = 1207,
    ACCOUNT_OS_UPDATE_ITEM_FAILED = 1208,
    ACCOUNT_OS_DELETE_ITEM_FAILED = 1209,
    PROFILE_QUERY_ITEMS_FAILED = 1301,
    PROFILE_PUT_ITEM_FAILED = 1302,
    PROFILE_DELETE_ITEM_FAILED = 1303,
    PROFILE_UPDATE_ITEM_FAILED = 1304,
    PROFILE_GET_ITEM_FAILED = 1305,
    PROFILE_BOOKS_NOT_FOUND = 1306,
    PROFILE_SONGS_NOT_FOUND = 1307,
    PROFILE_POBO_RHYME_LESSON_NOT_FOUND = 1308,
    PROFILE_NOT_FOUND = 1309,
    WEATHER_GET_GEO_INFO_FAILED = 1401,
    WEATHER_PARSE_GEO_INFO_FAILED = 1402,
    WEATHER_GET_ITEM_FAILED = 1403,
    WEATHER_PUT_ITEM_FAILED = 1404,
    WEATHER_UPDATE_ITEM_FAILED = 1405,
    LEGACY_RIDUDIRO_QUERY_ITEMS_FAILED = 1501,
    LEGACY_RIDUDIRO_PUT_ITEM_FAILED = 1502,
    LEGACY_RIDUDIRO_TOO_MANY_DEVICES = 1503,
    USER_GET_ITEM_FAILED = 1701,
    USER_PUT_ITEM_FAILED = 1702,
    USER_UPDATE_ITEM_FAILED = 1703,
    USER_PASSWD_INVALID = 1704,
    USER_EMAIL_INVALID = 1705,
    USER_NOT_FOUND = 1706,
    USER_DELETE_ITEM_FAILED = 1707,
    END = 9999,
};

// The member name; the decimal digits of a value that names no member. Callers pass codes on in
// this form.
std::string ErrCodeName(ErrCode code);
// Back from that form: a member name, or decimal digits that fit the enumeration's 32 bits.
std::optional<ErrCode> ParseErrCode(std::string_view text);
