/*
 * Writes the request that adds a favourite as a fresh JSON object, in the order of the
 * assignments.
 */
#include "net/SongsAddFavoritesReq.h"

void to_json(nlohmann::ordered_json& json, const SongsAddFavoritesReq& record) {
    json = nlohmann::ordered_json::object();
    json["msgType"] = record.msgType;
    json["session"] = record.session;
    json["songsMid"] = record.songsMid;
}
