#pragma once
// One child profile of the profile-list answer. JSON member names are the field names, in order.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

struct Profile {
    std::int32_t msgType = 1304;  // carried on the wire, never read
    std::string profName;         // unique within the account
    std::int32_t birthYear = 0;
    std::int32_t gender = 0;
    std::int32_t avatar = 0;  // number found in the name of the profile's avatar picture
    std::string createTm;

    bool operator==(const Profile&) const = default;
};

// Missing members keep their defaults; a member of the wrong JSON type throws nlohmann's
// type_error, which the transport turns into a failed answer.
void to_json(nlohmann::ordered_json& json, const Profile& profile);
void from_json(const nlohmann::ordered_json& json, Profile& profile);
