/*
 * Converts this login answer to and from JSON, with the same member names in both directions.
 */
#include "net/AccountLoginAppleAck.h"

#include "engine/core/JsonReader.h"

void to_json(nlohmann::ordered_json& json, const AccountLoginAppleAck& record) {
    // Starting from a new object drops whatever the caller's value held before.
    json = nlohmann::ordered_json::object();
    json["msgType"] = record.msgType;
    json["errCode"] = record.errCode;
    json["email"] = record.email;
    // The output carries the login token, so the resulting JSON must stay out of logs too.
    json["session"] = record.session;
}

Result<AccountLoginAppleAck> AccountLoginAppleAck::Read(const nlohmann::ordered_json& json) {
    AccountLoginAppleAck record;
    JsonReader reader(json, "AccountLoginAppleAck");
    reader
        .Read("msgType", record.msgType)
        .Read("errCode", record.errCode)
        .Read("email", record.email)
        .Read("session", record.session);
    return reader.Finish(std::move(record));
}
