/*
 * Writes the profile list request as an ordered JSON object, dropping whatever the target held
 * before.
 */
#include "net/ProfileListReq.h"

void to_json(nlohmann::ordered_json& json, const ProfileListReq& record) {
    json = nlohmann::ordered_json::object();
    json["msgType"] = record.msgType;
    json["session"] = record.session;
}
