/*
 * Turns a message type into readable text. Known members give their own name, and other numbers
 * fall through the switch to their decimal digits, so the result is not empty even for a type this
 * program does not list.
 */
#include "common/MsgType.h"

std::string MsgTypeName(MsgType type) {
    // There is no default case, which lets a compiler warn when a member is added to the
    // enumeration but not here.
    switch (type) {
        case MsgType::VERSION_CHECK_REQ: return "VERSION_CHECK_REQ";
        case MsgType::VERSION_CHECK_ACK: return "VERSION_CHECK_ACK";
        case MsgType::ACCOUNT_LOGIN_APPLE_REQ: return "ACCOUNT_LOGIN_APPLE_REQ";
        case MsgType::ACCOUNT_LOGIN_APPLE_ACK: return "ACCOUNT_LOGIN_APPLE_ACK";
        case MsgType::ACCOUNT_LOGIN_GOOGLE_REQ: return "ACCOUNT_LOGIN_GOOGLE_REQ";
        case MsgType::ACCOUNT_LOGIN_GOOGLE_ACK: return "ACCOUNT_LOGIN_GOOGLE_ACK";
        case MsgType::ACCOUNT_INFO_REQ: return "ACCOUNT_INFO_REQ";
        case MsgType::ACCOUNT_INFO_ACK: return "ACCOUNT_INFO_ACK";
        case MsgType::PROFILE_LIST_REQ: return "PROFILE_LIST_REQ";
        case MsgType::PROFILE_LIST_ACK: return "PROFILE_LIST_ACK";
        case MsgType::SONGS_ADD_FAVORITES_REQ: return "SONGS_ADD_FAVORITES_REQ";
        case MsgType::SONGS_ADD_FAVORITES_ACK: return "SONGS_ADD_FAVORITES_ACK";
        case MsgType::SONGS_LIST_FAVORITES_REQ: return "SONGS_LIST_FAVORITES_REQ";
        case MsgType::SONGS_LIST_FAVORITES_ACK: return "SONGS_LIST_FAVORITES_ACK";
        case MsgType::SONGS_REMOVE_FAVORITES_REQ: return "SONGS_REMOVE_FAVORITES_REQ";
        case MsgType::SONGS_REMOVE_FAVORITES_ACK: return "SONGS_REMOVE_FAVORITES_ACK";
        case MsgType::END: return "END";
    }
    // A value such as 1301 names no member and comes back as "1301".
    return std::to_string(static_cast<std::int32_t>(type));
}
