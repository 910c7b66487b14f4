#include "net/Profile.h"

namespace {
template <class T>
void ReadMember(const nlohmann::ordered_json& json, const char* name, T& field) {
    if (auto found = json.find(name); found != json.end() && !found->is_null()) found->get_to(field);
}
}  // namespace

void to_json(nlohmann::ordered_json& json, const Profile& profile) {
    json = nlohmann::ordered_json{
        {"msgType", profile.msgType}, {"profName", profile.profName}, {"birthYear", profile.birthYear},
        {"gender", profile.gender},   {"avatar", profile.avatar},     {"createTm", profile.createTm},
    };
}

void from_json(const nlohmann::ordered_json& json, Profile& profile) {
    ReadMember(json, "msgType", profile.msgType);
    ReadMember(json, "profName", profile.profName);
    ReadMember(json, "birthYear", profile.birthYear);
    ReadMember(json, "gender", profile.gender);
    ReadMember(json, "avatar", profile.avatar);
    ReadMember(json, "createTm", profile.createTm);
}
