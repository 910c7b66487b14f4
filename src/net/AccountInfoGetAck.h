#pragma once
// The logged-in account. The record is an answer: msgType and errCode first, then its own members;
// JSON member names are the field names, in this order.
// errCode starts as UNKNOWN, so an answer without one never reads as success.

#include "common/Account.h"
#include "common/ErrCode.h"
#include "common/MsgType.h"
#include "engine/core/Result.h"

#include <nlohmann/json.hpp>

#include <string>

struct AccountInfoGetAck {
    MsgType msgType = MsgType::ACCOUNT_INFO_ACK;
    ErrCode errCode = ErrCode::UNKNOWN;
    Account account;

    // Absent or null members keep their defaults and unknown ones are ignored; a member of the
    // wrong type fails the read with an error naming it.
    static Result<AccountInfoGetAck> Read(const nlohmann::ordered_json& json);
    bool operator==(const AccountInfoGetAck&) const = default;
};

void to_json(nlohmann::ordered_json& json, const AccountInfoGetAck& record);
