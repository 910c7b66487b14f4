#pragma once
// The message types and result codes the development server reads and answers with (the numbers
// are the wire values; docs/protocol.md lists them). Only what this server uses is named here.

enum class MsgType : int {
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
};

enum class ErrCode : int {
    NONE = 0,
    UNKNOWN = 1,
    SYS_MSG_TYPE_INVALID = 1001,
    SYS_VERSION_UPGRADE_REQUIRED = 1002,
    SYS_SESSION_REQUIRED = 1003,
    SYS_PARAM_REQUIRED = 1004,
    SYS_NOT_ALLOWED = 1008,
    SYS_ALREADY_EXIST = 1009,
    ACCOUNT_NOT_FOUND = 1204,
    PROFILE_SONGS_NOT_FOUND = 1307,
};
