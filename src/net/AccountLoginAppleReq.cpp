/*
 * Turns this login request into JSON, message type before login identifier.
 */
#include "net/AccountLoginAppleReq.h"

void to_json(nlohmann::ordered_json& json, const AccountLoginAppleReq& record) {
    json = nlohmann::ordered_json::object();
    json["msgType"] = record.msgType;
    json["accId"] = record.accId;
}
