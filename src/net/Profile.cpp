/*
 * Converts a child profile to and from JSON under one shared set of member names.
 */
#include "net/Profile.h"

#include "net/JsonMembers.h"

void to_json(nlohmann::ordered_json& json, const Profile& profile) {
    json = nlohmann::ordered_json{
        {"msgType", profile.msgType}, {"profName", profile.profName}, {"birthYear", profile.birthYear},
        {"gender", profile.gender},   {"avatar", profile.avatar},     {"createTm", profile.createTm},
    };
}

// A JSON value that is not an object has no members to find, so the profile then stays as it was.
void from_json(const nlohmann::ordered_json& json, Profile& profile) {
    ReadMember(json, "msgType", profile.msgType);
    ReadMember(json, "profName", profile.profName);
    ReadMember(json, "birthYear", profile.birthYear);
    ReadMember(json, "gender", profile.gender);
    ReadMember(json, "avatar", profile.avatar);
    ReadMember(json, "createTm", profile.createTm);
}
