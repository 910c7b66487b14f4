/*
 * Describes an application twice: a row that mirrors the columns of its table, and a record that
 * the rest of the program reads. The row also carries the table name, the key column and the
 * pairing of columns with members that a load works from. MasterTableAppIdentification::Load turns
 * each row into a record, replacing missing texts with empty ones and splitting the version texts
 * into lists.
 */
#pragma once
// One application of the family, as stored (row) and as used (record).

#include "engine/db/RowMapper.h"

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

struct master_info_app_identification_tmp {
    std::string app_identification_mid;  // the key: NULL ends the load
    // Optional, so a NULL in these four columns is accepted and does not end the load; the record
    // then gets an empty string.
    std::optional<std::string> identification_google = std::string();
    std::optional<std::string> identification_apple = std::string();
    std::optional<std::string> google_play_uri = std::string();
    std::optional<std::string> app_store_uri = std::string();
    std::int32_t use_app = 0;
    // Version lists, ";"-separated; NULL ends the load.
    std::string beta_versions;
    std::string prod_versions;
    std::string beta_versions_google;
    std::string prod_versions_google;
    std::string beta_versions_apple;
    std::string prod_versions_apple;

    static constexpr std::string_view TableName = "app_identification";
    static constexpr std::string_view KeyColumn = "app_identification_mid";
    // Pairs each column name with the member that receives it. The names are plain strings the
    // compiler cannot check against the database, so a renamed column must be changed here too,
    // and a new member needs its own pair.
    static constexpr auto Columns() {
        using R = master_info_app_identification_tmp;
        return std::make_tuple(
            DbColumn("app_identification_mid", &R::app_identification_mid),
            DbColumn("identification_google", &R::identification_google),
            DbColumn("identification_apple", &R::identification_apple), DbColumn("google_play_uri", &R::google_play_uri),
            DbColumn("app_store_uri", &R::app_store_uri), DbColumn("use_app", &R::use_app),
            DbColumn("beta_versions", &R::beta_versions), DbColumn("prod_versions", &R::prod_versions),
            DbColumn("beta_versions_google", &R::beta_versions_google),
            DbColumn("prod_versions_google", &R::prod_versions_google),
            DbColumn("beta_versions_apple", &R::beta_versions_apple),
            DbColumn("prod_versions_apple", &R::prod_versions_apple));
    }
};

// Owns all its texts, so it does not depend on the row it was made from. An empty identification
// or URI may stand for NULL or for an empty text; the two cannot be told apart here.
struct MasterInfoAppIdentification {
    std::string AppIdentificationMid;  // a member name of the family's application enumeration
    std::string IdentificationGoogle;
    std::string IdentificationApple;
    std::string GooglePlayUri;
    std::string AppStoreUri;
    std::int32_t UseApp = 0;  // non-zero: the application is offered
    std::vector<std::string> BetaVersions;
    std::vector<std::string> ProdVersions;
    std::vector<std::string> BetaVersionsGoogle;
    std::vector<std::string> ProdVersionsGoogle;
    std::vector<std::string> BetaVersionsApple;
    std::vector<std::string> ProdVersionsApple;
};
