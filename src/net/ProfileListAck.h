#pragma once
// The account's child profiles. The record is an answer: msgType and errCode first, then its own
// members; JSON member names are the field names, in this order.
// errCode starts as UNKNOWN, so an answer without one never reads as success.

#include "common/ErrCode.h"
#include "common/MsgType.h"
#include "common/Profile.h"
#include "engine/core/Result.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

struct ProfileListAck {
    MsgType msgType = MsgType::PROFILE_LIST_ACK;
    ErrCode errCode = ErrCode::UNKNOWN;
    std::vector<Profile> profiles;

    // Absent or null members keep their defaults and unknown ones are ignored; a member of the
    // wrong type fails the read with an error naming it.
    static Result<ProfileListAck> Read(const nlohmann::ordered_json& json);
    // The profile to make current for an account whose current profile is named `currProf`: the
    // first one of that exact name, else the first of the list (an account whose current profile
    // was removed still logs in), none for an empty list.
    std::optional<Profile> CurrentProfileFor(const std::string& currProf) const;
    bool operator==(const ProfileListAck&) const = default;
};

void to_json(nlohmann::ordered_json& json, const ProfileListAck& record);
