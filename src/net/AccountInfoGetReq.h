#pragma once
// Asks for the logged-in account. The record is a request: msgType first, then its own members;
// JSON member names are the field names, in this order.

#include "common/MsgType.h"
#include "net/AccountInfoGetAck.h"

#include <nlohmann/json.hpp>

#include <string>

struct AccountInfoGetReq {
    using Answer = AccountInfoGetAck;
    MsgType msgType = MsgType::ACCOUNT_INFO_REQ;
    std::string session;  // login token; never logged

    bool operator==(const AccountInfoGetReq&) const = default;
};

void to_json(nlohmann::ordered_json& json, const AccountInfoGetReq& record);
