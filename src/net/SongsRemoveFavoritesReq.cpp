/*
 * Writes the request that removes a favourite as a fresh JSON object, in the order of the
 * assignments.
 */
#include "net/SongsRemoveFavoritesReq.h"

void to_json(nlohmann::ordered_json& json, const SongsRemoveFavoritesReq& record) {
    json = nlohmann::ordered_json::object();
    json["msgType"] = record.msgType;
    json["session"] = record.session;
    json["songsMid"] = record.songsMid;
}
