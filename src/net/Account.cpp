#include "net/Account.h"

namespace {
template <class T>
void ReadMember(const nlohmann::ordered_json& json, const char* name, T& field) {
    if (auto found = json.find(name); found != json.end() && !found->is_null()) found->get_to(field);
}
}  // namespace

void to_json(nlohmann::ordered_json& json, const Account& account) {
    json = nlohmann::ordered_json{
        {"accId", account.accId},         {"email", account.email},         {"currProf", account.currProf},
        {"earnedStar", account.earnedStar}, {"spentStar", account.spentStar}, {"createTm", account.createTm},
        {"sysLang", account.sysLang},     {"useCellular", account.useCellular},
    };
}

void from_json(const nlohmann::ordered_json& json, Account& account) {
    ReadMember(json, "accId", account.accId);
    ReadMember(json, "email", account.email);
    ReadMember(json, "currProf", account.currProf);
    ReadMember(json, "earnedStar", account.earnedStar);
    ReadMember(json, "spentStar", account.spentStar);
    ReadMember(json, "createTm", account.createTm);
    ReadMember(json, "sysLang", account.sysLang);
    ReadMember(json, "useCellular", account.useCellular);
}
