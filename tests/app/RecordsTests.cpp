#include "BuildSettings.h"
#include "app/GlobalStateData.h"
#include "net/Account.h"
#include "net/Profile.h"

#include <gtest/gtest.h>

using nlohmann::ordered_json;

TEST(Records, AccountAndProfileUseTheFieldNamesInOrder) {
    Account account{"acc-1", "a@example.test", "Mina", 3, 1, "2024-01-02", 14, 1};
    EXPECT_EQ(ordered_json(account).dump(),
              R"({"accId":"acc-1","email":"a@example.test","currProf":"Mina","earnedStar":3,"spentStar":1,)"
              R"("createTm":"2024-01-02","sysLang":14,"useCellular":1})");
    EXPECT_EQ(ordered_json(account).get<Account>(), account);

    Profile profile;
    profile.profName = "Mina";
    profile.birthYear = 2019;
    profile.avatar = 10;
    EXPECT_EQ(ordered_json(profile).dump(),
              R"({"msgType":1304,"profName":"Mina","birthYear":2019,"gender":0,"avatar":10,"createTm":""})");
    EXPECT_EQ(ordered_json(profile).get<Profile>(), profile);
}

TEST(Records, MissingMembersKeepDefaultsAndWrongTypesAreRejected) {
    auto account = ordered_json::parse(R"({"currProf":"Jun","useCellular":0,"extra":true,"email":null})").get<Account>();
    EXPECT_EQ(account.currProf, "Jun");
    EXPECT_EQ(account.accId, "");
    EXPECT_EQ(account.sysLang, 0);

    auto profile = ordered_json::parse(R"({"profName":"Jun"})").get<Profile>();
    EXPECT_EQ(profile.msgType, 1304);

    EXPECT_THROW(ordered_json::parse(R"({"sysLang":"ten"})").get<Account>(), nlohmann::json::type_error);
    EXPECT_THROW(ordered_json::parse(R"({"avatar":[1]})").get<Profile>(), nlohmann::json::type_error);
}

TEST(Records, GlobalStateStartsWithoutAccountAndResetsToDefaults) {
    EXPECT_FALSE(GlobalStateData::account.has_value());
    GlobalStateData::account = Account{};
    GlobalStateData::currentProfile = Profile{};
    GlobalStateData::session = "token";
    GlobalStateData::ResetToDefaults();
    EXPECT_FALSE(GlobalStateData::account.has_value());
    EXPECT_FALSE(GlobalStateData::currentProfile.has_value());
    EXPECT_EQ(GlobalStateData::session, "");
    EXPECT_EQ(GlobalStateData::phase, "beta");
    EXPECT_EQ(GlobalStateData::app_store_uri, BuildSettings::AppStoreUri);
}
