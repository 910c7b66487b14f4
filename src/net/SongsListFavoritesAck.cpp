/*
 * Converts the favourites answer to and from JSON, keeping a missing list distinct from an empty
 * one in both directions.
 */
#include "net/SongsListFavoritesAck.h"

#include "engine/core/JsonReader.h"

void to_json(nlohmann::ordered_json& json, const SongsListFavoritesAck& record) {
    json = nlohmann::ordered_json::object();
    json["msgType"] = record.msgType;
    json["errCode"] = record.errCode;
    // An empty list is written as [], while a missing one leaves the member out, so Read gives
    // back the same state.
    if (record.favorites) json["favorites"] = *record.favorites;
}

Result<SongsListFavoritesAck> SongsListFavoritesAck::Read(const nlohmann::ordered_json& json) {
    SongsListFavoritesAck record;
    JsonReader reader(json, "SongsListFavoritesAck");
    reader
        .Read("msgType", record.msgType)
        .Read("errCode", record.errCode);
    // An absent list stays absent: the caller tells "no list" from an empty one.
    const auto member = json.is_object() ? json.find("favorites") : json.end();
    // A null counts as absent here, so favorites stays unset; [] passes the test and gives a list
    // of no ids.
    if (member != json.end() && !member->is_null()) {
        std::vector<std::int32_t> ids;
        reader.Read("favorites", ids);
        record.favorites = std::move(ids);
    }
    return reader.Finish(std::move(record));
}
