#pragma once
// The account record of the account-information answer (no envelope). JSON member names are the
// field names, in this order.

#include "engine/core/Result.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

struct Account {
    std::string accId;
    std::string email;
    std::string currProf;  // name of the profile to make current
    std::int32_t earnedStar = 0;
    std::int32_t spentStar = 0;
    std::string createTm;
    std::int32_t sysLang = 0;      // platform system-language number of the interface language
    std::int32_t useCellular = 0;  // non-zero: downloads may use the mobile data network

    bool operator==(const Account&) const = default;
};

void to_json(nlohmann::ordered_json& json, const Account& account);
// Reading never throws: a member that is missing or null keeps its default, and a member of the
// wrong type, or a number its field cannot hold, fails the read with an error naming the member.
Result<Account> ReadAccount(const nlohmann::ordered_json& json);
