/*
 * Converts this login answer to and from JSON, with the same member names in both directions.
 */
#include "net/AccountLoginGoogleAck.h"

#include "engine/core/JsonReader.h"

void to_json(nlohmann::ordered_json& json, const AccountLoginGoogleAck& record) {
    json = nlohmann::ordered_json::object();
    // The ordered JSON type keeps members in the order of assignment, so moving these lines
    // changes the text that is produced.
    json["msgType"] = record.msgType;
    json["errCode"] = record.errCode;
    json["email"] = record.email;
    json["session"] = record.session;
}

Result<AccountLoginGoogleAck> AccountLoginGoogleAck::Read(const nlohmann::ordered_json& json) {
    AccountLoginGoogleAck record;
    JsonReader reader(json, "AccountLoginGoogleAck");
    reader
        .Read("msgType", record.msgType)
        .Read("errCode", record.errCode)
        .Read("email", record.email)
        .Read("session", record.session);
    return reader.Finish(std::move(record));
}
