#pragma once
// One child profile of the profile-list answer. JSON member names are the field names, in order.

#include "common/MsgType.h"
#include "engine/core/Result.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

struct Profile {
    MsgType msgType = MsgType::PROFILE_LIST_ACK;  // carried on the wire, never read
    std::string profName;         // unique within the account
    std::int32_t birthYear = 0;
    std::int32_t gender = 0;
    std::int32_t avatar = 0;  // number found in the name of the profile's avatar picture
    std::string createTm;

    bool operator==(const Profile&) const = default;
};

void to_json(nlohmann::ordered_json& json, const Profile& profile);
// Reading never throws: a member that is missing or null keeps its default, and a member of the
// wrong type, or a number its field cannot hold, fails the read with an error naming the member.
Result<Profile> ReadProfile(const nlohmann::ordered_json& json);
