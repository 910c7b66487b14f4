// The accounts file: created with the demo account, refused and left alone when it is not ours.
#include "devserver/AccountStore.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>

namespace {
// Returns void because ASSERT_EQ leaves the function with a bare return. The connection is closed
// at the end, so the store under test opens a file nobody else holds.
void RunSql(const std::filesystem::path& file, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}
}  // namespace

TEST(AccountStoreTest, ANewFileHoldsTheDemoAccountWithTwoEnglishProfiles) {
    TempFolder folder;
    const auto file = folder / "new" / "accounts.sqlite";  // the folder is made too
    auto store = AccountStore::Open(file);
    ASSERT_TRUE(store) << store.Error();
    auto demo = store->FindAccount(AccountStore::DemoAccountId);
    ASSERT_TRUE(demo) << demo.Error();
    ASSERT_TRUE(demo->has_value());
    EXPECT_EQ((*demo)->sysLang, AccountStore::EnglishLanguage);
    EXPECT_FALSE((*demo)->createTm.empty());
    auto profiles = store->Profiles(AccountStore::DemoAccountId);
    ASSERT_TRUE(profiles);
    ASSERT_EQ(profiles->size(), 2u);
    // The current profile is stored by name and has to be the first one listed.
    EXPECT_EQ((*demo)->currProf, (*profiles)[0].profName);
    EXPECT_TRUE(std::filesystem::is_regular_file(file));

    // The answer has two layers: the Result tells whether the lookup worked, the optional inside
    // it whether the account exists. An unknown id is a successful lookup with nothing found.
    auto unknown = store->FindAccount("nobody");
    ASSERT_TRUE(unknown);
    EXPECT_FALSE(unknown->has_value());  // finding does not create
}

TEST(AccountStoreTest, RefusesAFileThatIsNotAnAccountsFileAndLeavesItAlone) {
    struct Case {
        const char* name;
        const char* sql;       // builds the file with sqlite3 when set
        const char* contents;  // else these bytes
    };
    // The third file does have an account table, so a check for that name alone would let it pass;
    // it differs by its user_version of 99.
    const std::vector<Case> cases = {
        {"a text file", nullptr, "songs and more songs, not a database at all, long enough to be read as a header"},
        {"another program's database", "CREATE TABLE notes (body TEXT); INSERT INTO notes VALUES ('keep me');", nullptr},
        {"a newer accounts file", "CREATE TABLE account (acc_id TEXT); PRAGMA user_version = 99;", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const auto file = folder / "accounts.sqlite";
        if (c.sql)
            RunSql(file, c.sql);
        else
            std::ofstream(file, std::ios::binary) << c.contents;
        // Taken before the open, so that even a changed header byte shows up in the comparison.
        const std::string before = ReadAll(file);

        auto store = AccountStore::Open(file);
        ASSERT_FALSE(store);
        EXPECT_NE(store.Error().find(file.string()), std::string::npos) << store.Error();
        EXPECT_EQ(ReadAll(file), before);
        // SQLite can put journal files beside a database it works on, which comparing the
        // database's bytes would not reveal.
        EXPECT_EQ(folder.Names(), std::vector<std::string>{"accounts.sqlite"});  // no journal left behind
    }
}
