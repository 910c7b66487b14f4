/*
 * Tests the settings that are stored as three entries: the value, a check made by MD5 over type,
 * keys and value text, and the index of the secret key used. A read gives the value back only
 * while the check matches, and the type's default otherwise. The tests write through
 * ConfigPlayerPrefs, then inspect or edit the raw entries through Preferences. Both share one
 * Preferences instance, which the fixture closes around each test.
 */
#include "app/ConfigPlayerPrefs.h"

#include "BuildSettings.h"
#include "engine/core/Random.h"
#include "engine/storage/Md5.h"
#include "engine/storage/Preferences.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <stdlib.h>

#include <array>
#include <filesystem>
#include <functional>
#include <limits>

namespace {
class ConfigPlayerPrefsTest : public testing::Test {
protected:
    void SetUp() override {
        // The instance outlives a test, so closing it on both sides keeps the entries of one test
        // out of the next.
        Preferences::CloseInstance();
        // A fixed seed makes the drawn key indexes the same on every run.
        Random::Seed(1234);
    }
    void TearDown() override { Preferences::CloseInstance(); }

    static Preferences& Store() { return Preferences::Instance(); }

    // The check entry computed here from the documented stored form, independently of the class.
    static std::string ExpectedCheck(const std::string& type, int index, const std::string& value) {
        // For an int of -42 and index 3, the hashed text is "int_", the private key, "_", secret
        // key 3 and "_-42".
        return Md5::OfText(type + "_" + BuildSettings::PrefsPrivateKey + "_" + BuildSettings::PrefsSecretKeys[index] +
                           "_" + value);
    }
};
}  // namespace

TEST_F(ConfigPlayerPrefsTest, KeysAreTheMemberNames) {
    const std::pair<CONFIGIDX, const char*> members[] = {
        {CONFIGIDX::DEVICE_UNIQUE_IDENTIFIER, "DEVICE_UNIQUE_IDENTIFIER"}, {CONFIGIDX::SERVER_PHASE, "SERVER_PHASE"},
        {CONFIGIDX::LOGIN_ACCID, "LOGIN_ACCID"},       {CONFIGIDX::SESSION, "SESSION"},
        {CONFIGIDX::LANGUAGE, "LANGUAGE"},             {CONFIGIDX::URLSCHEME_MESSAGE, "URLSCHEME_MESSAGE"},
        {CONFIGIDX::CHECK_EMAIL, "CHECK_EMAIL"},       {CONFIGIDX::SESSIONEXPDATE, "SESSIONEXPDATE"},
    };
    // The numbers are written out because they skip 5: no member has that value, so its name falls
    // back to the digits.
    const int values[] = {0, 1, 2, 3, 4, 6, 7, 8};
    for (std::size_t i = 0; i < std::size(members); ++i) {
        EXPECT_EQ(static_cast<int>(members[i].first), values[i]);
        EXPECT_EQ(CONFIGIDXName(members[i].first), members[i].second);
        EXPECT_EQ(CONFIGIDXFromName(members[i].second), members[i].first);
    }
    EXPECT_EQ(CONFIGIDXName(static_cast<CONFIGIDX>(5)), "5");
    // Names are matched with their exact case.
    EXPECT_FALSE(CONFIGIDXFromName("login_accid").has_value());
}

TEST_F(ConfigPlayerPrefsTest, StoredFormIsValueCheckAndKeyIndex) {
    struct Case {
        CONFIGIDX idx;
        std::function<void()> write;
        std::string type, valueText;
    };
    // For the check, a float becomes its value times 1000, rounded down: 1.2345 gives 1234, and
    // -0.0015 gives -1.5 and so -2. Negative zero must lose its sign, and the largest float needs
    // all its digits, far beyond a 64-bit integer.
    const Case cases[] = {
        {CONFIGIDX::LOGIN_ACCID, [] { ConfigPlayerPrefs::setString(CONFIGIDX::LOGIN_ACCID, "abc"); }, "string", "abc"},
        {CONFIGIDX::SESSION, [] { ConfigPlayerPrefs::setString(CONFIGIDX::SESSION, "노래"); }, "string", "노래"},
        {CONFIGIDX::LANGUAGE, [] { ConfigPlayerPrefs::setInt(CONFIGIDX::LANGUAGE, -42); }, "int", "-42"},
        {CONFIGIDX::CHECK_EMAIL, [] { ConfigPlayerPrefs::setFloat(CONFIGIDX::CHECK_EMAIL, 1.2345f); }, "float", "1234"},
        {CONFIGIDX::SERVER_PHASE, [] { ConfigPlayerPrefs::setFloat(CONFIGIDX::SERVER_PHASE, -0.0015f); }, "float", "-2"},
        {CONFIGIDX::SESSIONEXPDATE, [] { ConfigPlayerPrefs::setFloat(CONFIGIDX::SESSIONEXPDATE, 7.0f); }, "float", "7000"},
        // 0.009f is 0.00899999961...: the exact product floors to 8, a single-precision one rounds to 9.
        {CONFIGIDX::DEVICE_UNIQUE_IDENTIFIER,
         [] { ConfigPlayerPrefs::setFloat(CONFIGIDX::DEVICE_UNIQUE_IDENTIFIER, 0.009f); }, "float", "8"},
        {CONFIGIDX::URLSCHEME_MESSAGE, [] { ConfigPlayerPrefs::setFloat(CONFIGIDX::URLSCHEME_MESSAGE, -0.0f); }, "float", "0"},
        {CONFIGIDX::SESSION, [] { ConfigPlayerPrefs::setFloat(CONFIGIDX::SESSION, std::numeric_limits<float>::max()); }, "float",
         "340282346638528859811704183484516925440000"},
    };
    for (const auto& c : cases) {
        std::string key = CONFIGIDXName(c.idx);
        SCOPED_TRACE(key);
        c.write();
        // The index is drawn at random, so the test reads it back, makes sure it is one of the
        // five, and only then uses it to rebuild the check.
        auto index = Store().GetInt(key + "_used_key");
        ASSERT_TRUE(index.has_value());
        ASSERT_GE(*index, 0);
        ASSERT_LT(*index, 5);
        EXPECT_EQ(Store().GetString(key + "_encryption_check"), ExpectedCheck(c.type, *index, c.valueText));
    }
    // The value sits under the bare member name in its own type; the float keeps its full
    // precision, although its check covers only thousandths.
    EXPECT_EQ(Store().GetString("LOGIN_ACCID"), "abc");
    EXPECT_EQ(Store().GetInt("LANGUAGE"), -42);
    EXPECT_EQ(Store().GetFloat("CHECK_EMAIL"), 1.2345f);
}

TEST_F(ConfigPlayerPrefsTest, ValuesReadBackAndNeverWrittenOnesAreDefaults) {
    // Nothing has been written since SetUp, so each getter falls back to the default of its type.
    EXPECT_EQ(ConfigPlayerPrefs::getString(CONFIGIDX::LOGIN_ACCID), "");
    EXPECT_EQ(ConfigPlayerPrefs::getInt(CONFIGIDX::LANGUAGE), 0);
    EXPECT_EQ(ConfigPlayerPrefs::getFloat(CONFIGIDX::CHECK_EMAIL), 0.0f);

    ConfigPlayerPrefs::setString(CONFIGIDX::LOGIN_ACCID, "abc");
    ConfigPlayerPrefs::setInt(CONFIGIDX::LANGUAGE, 2147483647);
    ConfigPlayerPrefs::setFloat(CONFIGIDX::CHECK_EMAIL, -3.75f);
    EXPECT_EQ(ConfigPlayerPrefs::getString(CONFIGIDX::LOGIN_ACCID), "abc");
    EXPECT_EQ(ConfigPlayerPrefs::getInt(CONFIGIDX::LANGUAGE), 2147483647);
    EXPECT_EQ(ConfigPlayerPrefs::getFloat(CONFIGIDX::CHECK_EMAIL), -3.75f);
    EXPECT_TRUE(ConfigPlayerPrefs::chkInit);

    // An empty text reads the same as a setting never written, so this shows only that the earlier
    // "abc" is gone.
    ConfigPlayerPrefs::setString(CONFIGIDX::LOGIN_ACCID, "");
    EXPECT_EQ(ConfigPlayerPrefs::getString(CONFIGIDX::LOGIN_ACCID), "");
}

TEST_F(ConfigPlayerPrefsTest, EditedEntriesReadAsTheDefault) {
    struct Case {
        const char* name;
        std::function<void(int index)> edit;
        bool stillValid;
    };
    // Each row changes one of the three entries behind a freshly written "abc". The last row edits
    // nothing and proves that the write itself reads back, so the other rows fail because of their
    // edit.
    const Case cases[] = {
        {"value changed", [](int) { (void)Store().SetString("LOGIN_ACCID", "abd"); }, false},
        {"value removed", [](int) { (void)Store().DeleteKey("LOGIN_ACCID"); }, false},
        {"value retyped", [](int) { (void)Store().SetInt("LOGIN_ACCID", 7); }, false},
        {"check changed", [](int) { (void)Store().SetString("LOGIN_ACCID_encryption_check", std::string(32, '0')); }, false},
        {"check upper-cased",
         [](int) {
             // The check is compared with its case: the same hex digits in upper case no longer
             // match.
             std::string check = *Store().GetString("LOGIN_ACCID_encryption_check");
             for (char& c : check) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
             (void)Store().SetString("LOGIN_ACCID_encryption_check", check);
         },
         false},
        {"check removed", [](int) { (void)Store().DeleteKey("LOGIN_ACCID_encryption_check"); }, false},
        {"other key index", [](int index) { (void)Store().SetInt("LOGIN_ACCID_used_key", (index + 1) % 5); }, false},
        {"key index out of range", [](int) { (void)Store().SetInt("LOGIN_ACCID_used_key", 5); }, false},
        {"nothing edited", [](int) {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigPlayerPrefs::setString(CONFIGIDX::LOGIN_ACCID, "abc");
        // The drawn index is handed over so that a row can choose a different valid one; (4 + 1) %
        // 5 turns 4 into 0.
        c.edit(*Store().GetInt("LOGIN_ACCID_used_key"));
        EXPECT_EQ(ConfigPlayerPrefs::getString(CONFIGIDX::LOGIN_ACCID), c.stillValid ? "abc" : "");
    }

    // A removed index counts as index 0, so the value survives exactly when 0 was drawn.
    for (int attempt = 0; attempt < 20; ++attempt) {
        ConfigPlayerPrefs::setString(CONFIGIDX::LOGIN_ACCID, "abc");
        // This must be read before the entry is deleted. Zero comes up once in five draws on
        // average, so twenty attempts will very likely meet both outcomes.
        bool drewZero = Store().GetInt("LOGIN_ACCID_used_key") == 0;
        (void)Store().DeleteKey("LOGIN_ACCID_used_key");
        EXPECT_EQ(ConfigPlayerPrefs::getString(CONFIGIDX::LOGIN_ACCID), drewZero ? "abc" : "");
    }

    ConfigPlayerPrefs::setInt(CONFIGIDX::LANGUAGE, 5);
    (void)Store().SetInt("LANGUAGE", 6);
    // The check was made for the text "5" and the entry now gives "6", so the read falls back to
    // 0.
    EXPECT_EQ(ConfigPlayerPrefs::getInt(CONFIGIDX::LANGUAGE), 0);
    ConfigPlayerPrefs::setFloat(CONFIGIDX::CHECK_EMAIL, 1.5f);
    (void)Store().SetFloat("CHECK_EMAIL", 1.5004f);  // same text "1500": the check cannot tell
    EXPECT_EQ(ConfigPlayerPrefs::getFloat(CONFIGIDX::CHECK_EMAIL), 1.5004f);
    (void)Store().SetFloat("CHECK_EMAIL", 1.501f);
    // 1.501 gives the text "1501", which differs from the "1500" the check was made for.
    EXPECT_EQ(ConfigPlayerPrefs::getFloat(CONFIGIDX::CHECK_EMAIL), 0.0f);
}

TEST_F(ConfigPlayerPrefsTest, KeyIndexIsDrawnUniformly) {
    std::array<int, 5> counts{};
    for (int i = 0; i < 1000; ++i) {
        ConfigPlayerPrefs::setInt(CONFIGIDX::LANGUAGE, i);
        counts[static_cast<std::size_t>(*Store().GetInt("LANGUAGE_used_key"))]++;
    }
    // 1000 draws over five indexes should give about 200 each with a standard deviation near 13,
    // so these bounds catch a skewed draw without failing on ordinary variation.
    for (int count : counts) {
        EXPECT_GT(count, 140);
        EXPECT_LT(count, 260);
    }
}

TEST_F(ConfigPlayerPrefsTest, SettingsPersistInThePreferencesFile) {
    // mkdtemp replaces the X characters in place, so it needs a writable buffer and not a string
    // literal.
    std::string pattern = (std::filesystem::temp_directory_path() / "songs-app-XXXXXX").string();
    std::filesystem::path folder = mkdtemp(pattern.data());
    ASSERT_TRUE(Preferences::Open(folder / Preferences::FileName).IsOk());
    ConfigPlayerPrefs::setString(CONFIGIDX::SESSIONEXPDATE, "638000000000000000");
    ASSERT_TRUE(Preferences::Open(folder / Preferences::FileName).IsOk());  // as a later run would
    EXPECT_EQ(ConfigPlayerPrefs::getString(CONFIGIDX::SESSIONEXPDATE), "638000000000000000");
    // The store is closed first, so its file is no longer in use when the folder is removed.
    Preferences::CloseInstance();
    std::filesystem::remove_all(folder);
}

TEST_F(ConfigPlayerPrefsTest, AWriteStoppedHalfWayKeepsTheSettingItReplaced) {
    TempFolder folder;
    const auto path = folder / Preferences::FileName;
    ASSERT_TRUE(Preferences::Open(path).IsOk());
    ConfigPlayerPrefs::setString(CONFIGIDX::LOGIN_ACCID, "first-account");

    // Another connection makes every store write after the value's own fail, as a crash there would.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // The trigger lets the row of the value through and aborts the insert of any other key, which
    // stops the check and the key index. It is part of the database itself, so it also acts on
    // writes made through the connection Preferences holds.
    const int created = sqlite3_exec(db,
                                     "CREATE TRIGGER crash BEFORE INSERT ON prefs WHEN NEW.key <> 'LOGIN_ACCID' "
                                     "BEGIN SELECT RAISE(ABORT, 'crashed'); END",
                                     nullptr, nullptr, nullptr);
    // Closing comes before the assertion, which would leave the function on failure with the
    // connection still open.
    sqlite3_close(db);
    ASSERT_EQ(created, SQLITE_OK);

    // The value's own write gets through and a later one fails, so the writes have to be undone
    // together. Otherwise "second-account" would stand beside the check of "first-account" and
    // read as empty.
    ConfigPlayerPrefs::setString(CONFIGIDX::LOGIN_ACCID, "second-account");
    EXPECT_EQ(ConfigPlayerPrefs::getString(CONFIGIDX::LOGIN_ACCID), "first-account");
    ASSERT_TRUE(Preferences::Open(path).IsOk());  // as the next run would
    // Checking again after reopening shows that the old setting is intact in the file, not just in
    // the running instance.
    EXPECT_EQ(ConfigPlayerPrefs::getString(CONFIGIDX::LOGIN_ACCID), "first-account");
}
