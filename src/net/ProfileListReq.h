#pragma once
// Asks for the account's child profiles. The record is a request: msgType first, then its own
// members; JSON member names are the field names, in this order.

#include "common/MsgType.h"
#include "net/ProfileListAck.h"

#include <nlohmann/json.hpp>

#include <string>

struct ProfileListReq {
    using Answer = ProfileListAck;
    MsgType msgType = MsgType::PROFILE_LIST_REQ;
    std::string session;  // login token; never logged

    bool operator==(const ProfileListReq&) const = default;
};

void to_json(nlohmann::ordered_json& json, const ProfileListReq& record);
