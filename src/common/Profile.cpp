/*
 * Converts a profile to and from JSON. The six member names are written out in both functions and
 * must stay the same in both, or a written profile would not read back equal.
 */
#include "common/Profile.h"

#include "engine/core/JsonReader.h"

void to_json(nlohmann::ordered_json& json, const Profile& profile) {
    json = nlohmann::ordered_json{
        {"msgType", profile.msgType}, {"profName", profile.profName}, {"birthYear", profile.birthYear},
        {"gender", profile.gender},   {"avatar", profile.avatar},     {"createTm", profile.createTm},
    };
}

Result<Profile> ReadProfile(const nlohmann::ordered_json& json) {
    Profile profile;
    JsonReader reader(json, "Profile");
    reader
        .Read("msgType", profile.msgType)
        .Read("profName", profile.profName)
        .Read("birthYear", profile.birthYear)
        .Read("gender", profile.gender)
        .Read("avatar", profile.avatar)
        .Read("createTm", profile.createTm);
    // Type errors met along the chain come out here, in place of the profile.
    return reader.Finish(std::move(profile));
}
