#pragma once
// The message types this application sends or receives. A request is odd and its answer is the
// next even number. Travels as its integer value.

#include <cstdint>
#include <string>

enum class MsgType : std::int32_t {
    VERSION_CHECK_REQ = 1101,
    VERSION_CHECK_ACK = 1102,
    ACCOUNT_LOGIN_APPLE_REQ = 1201,
    ACCOUNT_LOGIN_APPLE_ACK = 1202,
    ACCOUNT_LOGIN_GOOGLE_REQ = 1203,
    ACCOUNT_LOGIN_GOOGLE_ACK = 1204,
    ACCOUNT_INFO_REQ = 1205,
    ACCOUNT_INFO_ACK = 1206,
    PROFILE_LIST_REQ = 1303,
    PROFILE_LIST_ACK = 1304,
    SONGS_ADD_FAVORITES_REQ = 1701,
    SONGS_ADD_FAVORITES_ACK = 1702,
    SONGS_LIST_FAVORITES_REQ = 1703,
    SONGS_LIST_FAVORITES_ACK = 1704,
    SONGS_REMOVE_FAVORITES_REQ = 1705,
    SONGS_REMOVE_FAVORITES_ACK = 1706,
    END = 9999,
};

// The member name; the decimal digits of a value that names no member.
std::string MsgTypeName(MsgType type);
