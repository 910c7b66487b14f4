/*
 * Writes the version check request as a fresh JSON object; it describes the application and its
 * platform and carries no session.
 */
#include "net/VersionCheckReq.h"

void to_json(nlohmann::ordered_json& json, const VersionCheckReq& record) {
    json = nlohmann::ordered_json::object();
    json["msgType"] = record.msgType;
    json["appIdentificationMid"] = record.appIdentificationMid;
    json["identification"] = record.identification;
    json["version"] = record.version;
    json["osType"] = record.osType;
}
