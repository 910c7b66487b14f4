#pragma once
// The favourite songs. The record is an answer: msgType and errCode first, then its own members;
// JSON member names are the field names, in this order.
// errCode starts as UNKNOWN, so an answer without one never reads as success.

#include "common/ErrCode.h"
#include "common/MsgType.h"
#include "engine/core/Result.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct SongsListFavoritesAck {
    MsgType msgType = MsgType::SONGS_LIST_FAVORITES_ACK;
    ErrCode errCode = ErrCode::UNKNOWN;
    std::optional<std::vector<std::int32_t>> favorites;  // song ids; none when the answer has no list

    // Absent or null members keep their defaults and unknown ones are ignored; a member of the
    // wrong type fails the read with an error naming it.
    static Result<SongsListFavoritesAck> Read(const nlohmann::ordered_json& json);
    bool operator==(const SongsListFavoritesAck&) const = default;
};

void to_json(nlohmann::ordered_json& json, const SongsListFavoritesAck& record);
