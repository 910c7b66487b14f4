/*
 * Writes the request for the favourite songs as a fresh JSON object, session last.
 */
#include "net/SongsListFavoritesReq.h"

void to_json(nlohmann::ordered_json& json, const SongsListFavoritesReq& record) {
    json = nlohmann::ordered_json::object();
    json["msgType"] = record.msgType;
    json["session"] = record.session;
}
