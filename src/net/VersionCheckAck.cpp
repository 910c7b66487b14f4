/*
 * Converts the version check answer to and from JSON; a member added to one direction needs its
 * twin in the other.
 */
#include "net/VersionCheckAck.h"

#include "engine/core/JsonReader.h"

void to_json(nlohmann::ordered_json& json, const VersionCheckAck& record) {
    json = nlohmann::ordered_json::object();
    json["msgType"] = record.msgType;
    json["errCode"] = record.errCode;
    json["phase"] = record.phase;
}

Result<VersionCheckAck> VersionCheckAck::Read(const nlohmann::ordered_json& json) {
    VersionCheckAck record;
    JsonReader reader(json, "VersionCheckAck");
    reader
        .Read("msgType", record.msgType)
        .Read("errCode", record.errCode)
        .Read("phase", record.phase);
    // The record is moved into the Result, so it must not be used after this.
    return reader.Finish(std::move(record));
}
