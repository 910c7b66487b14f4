/*
 * Converts the answer to adding a favourite to and from JSON, with both directions using the same
 * two member names.
 */
#include "net/SongsAddFavoritesAck.h"

#include "engine/core/JsonReader.h"

void to_json(nlohmann::ordered_json& json, const SongsAddFavoritesAck& record) {
    json = nlohmann::ordered_json::object();
    json["msgType"] = record.msgType;
    json["errCode"] = record.errCode;
}

Result<SongsAddFavoritesAck> SongsAddFavoritesAck::Read(const nlohmann::ordered_json& json) {
    SongsAddFavoritesAck record;
    JsonReader reader(json, "SongsAddFavoritesAck");
    reader
        .Read("msgType", record.msgType)
        .Read("errCode", record.errCode);
    // The reads above are not checked one by one; a failure comes out here, in place of the
    // record.
    return reader.Finish(std::move(record));
}
