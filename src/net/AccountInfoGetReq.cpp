/*
 * Turns the account request into a JSON object that includes the session token.
 */
#include "net/AccountInfoGetReq.h"

void to_json(nlohmann::ordered_json& json, const AccountInfoGetReq& record) {
    json = nlohmann::ordered_json::object();
    json["msgType"] = record.msgType;
    json["session"] = record.session;
}
