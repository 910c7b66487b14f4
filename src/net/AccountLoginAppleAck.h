#pragma once
// The answer to the other login. The record is an answer: msgType and errCode first, then its own
// members; JSON member names are the field names, in this order.
// errCode starts as UNKNOWN, so an answer without one never reads as success.

#include "common/ErrCode.h"
#include "common/MsgType.h"
#include "engine/core/Result.h"

#include <nlohmann/json.hpp>

#include <string>

struct AccountLoginAppleAck {
    MsgType msgType = MsgType::ACCOUNT_LOGIN_APPLE_ACK;
    ErrCode errCode = ErrCode::UNKNOWN;
    std::string email;  // not read by this application
    std::string session;  // login token; never logged

    // Absent or null members keep their defaults and unknown ones are ignored; a member of the
    // wrong type fails the read with an error naming it.
    static Result<AccountLoginAppleAck> Read(const nlohmann::ordered_json& json);
    bool operator==(const AccountLoginAppleAck&) const = default;
};

void to_json(nlohmann::ordered_json& json, const AccountLoginAppleAck& record);
