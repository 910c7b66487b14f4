/*
 * Turns this login request into JSON, message type before login identifier.
 */
#include "net/AccountLoginGoogleReq.h"

void to_json(nlohmann::ordered_json& json, const AccountLoginGoogleReq& record) {
    json = nlohmann::ordered_json::object();
    json["msgType"] = record.msgType;
    json["accId"] = record.accId;
}
