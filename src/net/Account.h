#pragma once
// The account record of the account-information answer (no envelope). JSON member names are the
// field names, in this order.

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

// Missing members keep their defaults; a member of the wrong JSON type throws nlohmann's
// type_error, which the transport turns into a failed answer.
void to_json(nlohmann::ordered_json& json, const Account& account);
void from_json(const nlohmann::ordered_json& json, Account& account);
