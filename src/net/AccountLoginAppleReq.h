#pragma once
// The other login call; start-up does not use it. The record is a request: msgType first, then its
// own members; JSON member names are the field names, in this order.

#include "common/MsgType.h"
#include "net/AccountLoginAppleAck.h"

#include <nlohmann/json.hpp>

#include <string>

struct AccountLoginAppleReq {
    using Answer = AccountLoginAppleAck;
    MsgType msgType = MsgType::ACCOUNT_LOGIN_APPLE_REQ;
    std::string accId;  // the login identifier

    bool operator==(const AccountLoginAppleReq&) const = default;
};

void to_json(nlohmann::ordered_json& json, const AccountLoginAppleReq& record);
