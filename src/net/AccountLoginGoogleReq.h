#pragma once
// The login of start-up, on every platform. The record is a request: msgType first, then its own
// members; JSON member names are the field names, in this order.

#include "common/MsgType.h"
#include "net/AccountLoginGoogleAck.h"

#include <nlohmann/json.hpp>

#include <string>

struct AccountLoginGoogleReq {
    using Answer = AccountLoginGoogleAck;
    MsgType msgType = MsgType::ACCOUNT_LOGIN_GOOGLE_REQ;
    std::string accId;  // the login identifier

    bool operator==(const AccountLoginGoogleReq&) const = default;
};

void to_json(nlohmann::ordered_json& json, const AccountLoginGoogleReq& record);
