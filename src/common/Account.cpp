/*
 * Writes an Account as JSON and reads it back. Both directions spell out the member names, so a
 * new field must be added to both lists or it is lost on the way.
 */
#include "common/Account.h"

#include "engine/core/JsonReader.h"

void to_json(nlohmann::ordered_json& json, const Account& account) {
    json = nlohmann::ordered_json{
        {"accId", account.accId},         {"email", account.email},         {"currProf", account.currProf},
        {"earnedStar", account.earnedStar}, {"spentStar", account.spentStar}, {"createTm", account.createTm},
        {"sysLang", account.sysLang},     {"useCellular", account.useCellular},
    };
}

Result<Account> ReadAccount(const nlohmann::ordered_json& json) {
    Account account;
    JsonReader reader(json, "Account");
    reader
        .Read("accId", account.accId)
        .Read("email", account.email)
        .Read("currProf", account.currProf)
        .Read("earnedStar", account.earnedStar)
        .Read("spentStar", account.spentStar)
        .Read("createTm", account.createTm)
        .Read("sysLang", account.sysLang)
        .Read("useCellular", account.useCellular);
    // Problems met by the chained reads surface here: the caller gets either the filled account or
    // a failure.
    return reader.Finish(std::move(account));
}
