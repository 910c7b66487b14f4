#pragma once
// The version check: who is asking and which version it runs. The record is a request: msgType
// first, then its own members; JSON member names are the field names, in this order.

#include "common/MsgType.h"
#include "net/OsType.h"
#include "net/VersionCheckAck.h"

#include <nlohmann/json.hpp>

#include <string>

struct VersionCheckReq {
    using Answer = VersionCheckAck;
    MsgType msgType = MsgType::VERSION_CHECK_REQ;
    std::string appIdentificationMid;  // this application's key among the family's ("Songs")
    std::string identification;  // package identification
    std::string version;  // "v" + build version
    OsType osType = static_cast<OsType>(0);  // 0 on the desktop

    bool operator==(const VersionCheckReq&) const = default;
};

void to_json(nlohmann::ordered_json& json, const VersionCheckReq& record);
