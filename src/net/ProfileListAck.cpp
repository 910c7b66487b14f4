/*
 * Converts the profile list to and from JSON, one profile at a time through Profile's own
 * functions, and picks the profile to make current.
 */
#include "net/ProfileListAck.h"

#include "engine/core/JsonReader.h"

void to_json(nlohmann::ordered_json& json, const ProfileListAck& record) {
    json = nlohmann::ordered_json::object();
    json["msgType"] = record.msgType;
    json["errCode"] = record.errCode;
    // An empty list is written as an empty array, not left out.
    json["profiles"] = record.profiles;
}

Result<ProfileListAck> ProfileListAck::Read(const nlohmann::ordered_json& json) {
    ProfileListAck record;
    JsonReader reader(json, "ProfileListAck");
    reader
        .Read("msgType", record.msgType)
        .Read("errCode", record.errCode)
        .Read("profiles", record.profiles, &ReadProfile);
    return reader.Finish(std::move(record));
}

std::optional<Profile> ProfileListAck::CurrentProfileFor(const std::string& currProf) const {
    // The whole list is searched before the fallback applies, so a match in third place wins over
    // the first profile.
    for (const Profile& profile : profiles)
        if (profile.profName == currProf) return profile;
    // This check has to precede front, which is undefined on an empty vector.
    if (profiles.empty()) return std::nullopt;
    return profiles.front();
}
