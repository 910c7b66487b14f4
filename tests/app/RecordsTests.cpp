/*
 * Pins down how the account and profile records travel as JSON and how the global state resets.
 * Each record is written, compared as exact text, so that a renamed or reordered field shows, and
 * read back. Reading is then tried on sparse and on malformed input, where failure comes back as
 * an error text rather than an exception.
 */
#include "BuildSettings.h"
#include "common/Account.h"
#include "common/GlobalStateData.h"
#include "common/Profile.h"

#include <gtest/gtest.h>

using nlohmann::ordered_json;

TEST(Records, AccountAndProfileUseTheFieldNamesInOrder) {
    Account account{"acc-1", "a@example.test", "Mina", 3, 1, "2024-01-02", 14, 1};
    EXPECT_EQ(ordered_json(account).dump(),
              R"({"accId":"acc-1","email":"a@example.test","currProf":"Mina","earnedStar":3,"spentStar":1,)"
              R"("createTm":"2024-01-02","sysLang":14,"useCellular":1})");
    // A failed read falls back to an empty account, which differs from the filled one and so fails
    // the comparison.
    EXPECT_EQ(ReadAccount(ordered_json(account)).ValueOr({}), account);

    Profile profile;
    profile.profName = "Mina";
    profile.birthYear = 2019;
    profile.avatar = 10;
    EXPECT_EQ(ordered_json(profile).dump(),
              R"({"msgType":1304,"profName":"Mina","birthYear":2019,"gender":0,"avatar":10,"createTm":""})");
    EXPECT_EQ(ReadProfile(ordered_json(profile)).ValueOr({}), profile);
}

TEST(Records, MissingMembersKeepDefaultsAndWrongTypesAreRejected) {
    // An unknown member and a null one are both accepted; only a present value of the wrong type
    // is an error.
    const auto account = ReadAccount(ordered_json::parse(R"({"currProf":"Jun","useCellular":0,"extra":true,"email":null})"));
    ASSERT_TRUE(account) << account.Error();
    EXPECT_EQ(account->currProf, "Jun");
    EXPECT_EQ(account->accId, "");
    EXPECT_EQ(account->sysLang, 0);

    const auto profile = ReadProfile(ordered_json::parse(R"({"profName":"Jun"})"));
    ASSERT_TRUE(profile) << profile.Error();
    EXPECT_EQ(profile->msgType, MsgType::PROFILE_LIST_ACK);

    // Each bad record fails, never throws, and its error names the member at fault.
    const struct {
        const char* json;
        const char* member;
    } badAccounts[] = {
        {R"({"sysLang":"ten"})", "sysLang"},
        {R"({"sysLang":4294967310})", "sysLang"},
        {R"({"useCellular":true})", "useCellular"},
        {R"({"earnedStar":1.5})", "earnedStar"},
        {R"({"spentStar":-2147483649})", "spentStar"},
        {R"({"accId":7})", "accId"},
        {R"({"email":["a"]})", "email"},
        {R"([1])", "Account"},
    };
    // 4294967310 is 2^32 + 14 and would pass as 14 if cut to 32 bits; -2147483649 is one below the
    // 32-bit minimum. The top-level array has no member to blame, so its error names the record.
    for (const auto& c : badAccounts) {
        const auto read = ReadAccount(ordered_json::parse(c.json));
        ASSERT_FALSE(read) << c.json;
        EXPECT_NE(read.Error().find(c.member), std::string::npos) << c.json << ": " << read.Error();
    }
    const auto badProfile = ReadProfile(ordered_json::parse(R"({"profName":"Jun","avatar":[1]})"));
    ASSERT_FALSE(badProfile);
    EXPECT_NE(badProfile.Error().find("\"avatar\""), std::string::npos) << badProfile.Error();
}

TEST(Records, GlobalStateStartsWithoutAccountAndResetsToDefaults) {
    EXPECT_FALSE(GlobalStateData::account.has_value());
    // Everything is filled first, so the checks after the reset can tell cleared from never set.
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
