#pragma once
// Asks for the favourite songs. The record is a request: msgType first, then its own members; JSON
// member names are the field names, in this order.

#include "common/MsgType.h"
#include "net/SongsListFavoritesAck.h"

#include <nlohmann/json.hpp>

#include <string>

struct SongsListFavoritesReq {
    using Answer = SongsListFavoritesAck;
    MsgType msgType = MsgType::SONGS_LIST_FAVORITES_REQ;
    std::string session;  // login token; never logged

    bool operator==(const SongsListFavoritesReq&) const = default;
};

void to_json(nlohmann::ordered_json& json, const SongsListFavoritesReq& record);
