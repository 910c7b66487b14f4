#pragma once
// Adds one song to the current account's favourites. The record is a request: msgType first, then
// its own members; JSON member names are the field names, in this order.

#include "common/MsgType.h"
#include "net/SongsAddFavoritesAck.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

struct SongsAddFavoritesReq {
    using Answer = SongsAddFavoritesAck;
    MsgType msgType = MsgType::SONGS_ADD_FAVORITES_REQ;
    std::string session;  // login token; never logged
    std::int32_t songsMid = 0;  // the song's id

    bool operator==(const SongsAddFavoritesReq&) const = default;
};

void to_json(nlohmann::ordered_json& json, const SongsAddFavoritesReq& record);
