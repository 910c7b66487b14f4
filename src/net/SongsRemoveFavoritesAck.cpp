/*
 * Converts the answer to removing a favourite to and from JSON, with both directions using the
 * same two member names.
 */
#include "net/SongsRemoveFavoritesAck.h"

#include "engine/core/JsonReader.h"

void to_json(nlohmann::ordered_json& json, const SongsRemoveFavoritesAck& record) {
    json = nlohmann::ordered_json::object();
    json["msgType"] = record.msgType;
    json["errCode"] = record.errCode;
}

Result<SongsRemoveFavoritesAck> SongsRemoveFavoritesAck::Read(const nlohmann::ordered_json& json) {
    SongsRemoveFavoritesAck record;
    JsonReader reader(json, "SongsRemoveFavoritesAck");
    reader
        .Read("msgType", record.msgType)
        .Read("errCode", record.errCode);
    // Finish closes the chain of reads: it gives either the filled record or the failure met on
    // the way.
    return reader.Finish(std::move(record));
}
