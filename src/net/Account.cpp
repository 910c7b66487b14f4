/*
 * Converts an account to and from JSON, using the same member names in both directions.
 */
#include "net/Account.h"

#include "net/JsonMembers.h"

void to_json(nlohmann::ordered_json& json, const Account& account) {
    // Each inner pair starts with a string, so the list becomes an object; ordered_json keeps this
    // order.
    json = nlohmann::ordered_json{
        {"accId", account.accId},         {"email", account.email},         {"currProf", account.currProf},
        {"earnedStar", account.earnedStar}, {"spentStar", account.spentStar}, {"createTm", account.createTm},
        {"sysLang", account.sysLang},     {"useCellular", account.useCellular},
    };
}

// Fills the caller's account in place: without an earnedStar member, one already holding 5 keeps
// 5.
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
