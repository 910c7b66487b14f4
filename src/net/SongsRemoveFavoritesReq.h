#pragma once
// Removes one song from the favourites. The record is a request: msgType first, then its own
// members; JSON member names are the field names, in this order.

#include "common/MsgType.h"
#include "net/SongsRemoveFavoritesAck.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

struct SongsRemoveFavoritesReq {
    using Answer = SongsRemoveFavoritesAck;
    MsgType msgType = MsgType::SONGS_REMOVE_FAVORITES_REQ;
    std::string session;  // login token; never logged
    std::int32_t songsMid = 0;  // the song's id

    bool operator==(const SongsRemoveFavoritesReq&) const = default;
};

void to_json(nlohmann::ordered_json& json, const SongsRemoveFavoritesReq& record);
