/*
 * Loads small SQLite files through MasterData::LoadFile and checks what the static song, app and
 * text tables then hold. A null dictionary means that nothing was loaded since the last Clear,
 * while a dictionary with a count of 0 means that an empty table was read. Many expectations rest
 * on this difference. The load goes through app_identification, songs and ui_text in that order,
 * so a failure in one leaves the later ones as they were. The fixture clears the three tables
 * before each test because they outlive it.
 */
#include "MasterFixture.h"

#include "masterdata/MasterData.h"
#include "masterdata/MasterTableAppIdentification.h"
#include "masterdata/MasterTableSongs.h"
#include "masterdata/MasterTableUiText.h"

#include <unistd.h>

#include <vector>

namespace {

// Rows for masterSchema, with values by position. The song ids 7, 3, 11 and 12 are not sorted, so
// row order and key order can be told apart. Song 11 has a NULL file_name and song 12 an empty
// one, and the Launcher row has NULL in its address columns.
const std::string goodRows =
    "INSERT INTO app_identification VALUES ('1.2;1.3', '', '1.0;', '', '2.0', '1.0;1.1', 1, 'https://apple/songs',"
    " 'https://google/songs', 'id.songs', 'com.example.songs', 'Songs');"
    "INSERT INTO app_identification VALUES ('', '', '', '', '', '', 0, NULL, NULL, NULL, NULL, 'Launcher');"
    "INSERT INTO songs VALUES ('', 30, '0:15', '2024-03-01', 'Animals', 'Old MacDonald', 'old_macdonald', 7, 'x');"
    "INSERT INTO songs VALUES ('Dance', 10, '0:20', '2024-01-05 10:00', 'Dance', 'Hokey', 'hokey', 3, 'y');"
    "INSERT INTO songs VALUES (NULL, 5, NULL, '2023-12-24', 'Animals', 'No video', NULL, 11, NULL);"
    "INSERT INTO songs VALUES ('', 0, '', '2023-12-24', 'Night', 'Empty name', '', 12, NULL);"
    "INSERT INTO ui_text VALUES ('中文', 'es', 'fr', 'Hello', '안녕', 'HELLO');";

class MasterTablesTest : public MasterFixture {
protected:
    // The tables are shared by the whole process, so without clearing them the test for an
    // unloaded state would depend on which tests ran before it.
    void SetUp() override {
        MasterFixture::SetUp();
        MasterTableSongs::Clear();
        MasterTableAppIdentification::Clear();
        MasterTableUiText::Clear();
    }
};

// Looking up a key before a load gives null, just like an unknown key, so callers need no separate
// check for the dictionary.
TEST_F(MasterTablesTest, NothingBeforeTheFirstLoad) {
    EXPECT_EQ(MasterTableSongs::GetDic(), nullptr);
    EXPECT_EQ(MasterTableSongs::GetInfo(7), nullptr);
    EXPECT_EQ(MasterTableUiText::GetDic(), nullptr);
    EXPECT_EQ(MasterTableAppIdentification::GetInfo("Songs"), nullptr);
}

// The schema lists its columns in another order than the row classes, so a load that went by
// position would put values into the wrong fields here.
TEST_F(MasterTablesTest, LoadsRecordsByColumnNameInRowOrder) {
    auto path = MakeDatabase("m.bytes", std::string(masterSchema) + goodRows);
    Status status = MasterData::LoadFile(path);
    ASSERT_TRUE(status) << status.Error();

    const auto* songs = MasterTableSongs::GetDic();
    ASSERT_NE(songs, nullptr);
    std::vector<int> order;
    for (const auto& [mid, song] : *songs) order.push_back(mid);
    EXPECT_EQ(order, (std::vector<int>{7, 3, 11, 12})) << "enumeration keeps the order the rows were read";

    const MasterInfoSongs* hokey = MasterTableSongs::GetInfo(3);
    ASSERT_NE(hokey, nullptr);
    // FileName is optional text, which keeps NULL and empty apart: song 11 has no value, song 12
    // has an empty one.
    EXPECT_EQ(hokey->FileName, std::optional<std::string>("hokey"));
    EXPECT_EQ(hokey->Name, "Hokey");
    EXPECT_EQ(hokey->Category, "Dance");
    EXPECT_EQ(hokey->ReleaseDate, "2024-01-05 10:00");
    EXPECT_EQ(hokey->Length, "0:20");
    EXPECT_EQ(hokey->ViewCount, 10);
    EXPECT_EQ(hokey->Customize, "Dance");
    EXPECT_FALSE(MasterTableSongs::GetInfo(11)->FileName.has_value()) << "NULL file_name stays no text";
    // Customize is plain text and cannot express NULL, so the NULL in this row reads as an empty
    // string.
    EXPECT_EQ(MasterTableSongs::GetInfo(11)->Customize, "");
    EXPECT_EQ(MasterTableSongs::GetInfo(12)->FileName, std::optional<std::string>(""));
    EXPECT_EQ(MasterTableSongs::GetInfo(99), nullptr);

    const auto* songsApp = MasterTableAppIdentification::GetInfo("Songs");
    ASSERT_NE(songsApp, nullptr);
    EXPECT_EQ(songsApp->IdentificationGoogle, "com.example.songs");
    EXPECT_EQ(songsApp->UseApp, 1);
    // Version columns are split at the semicolon: "1.0;1.1" gives the two pieces 1.0 and 1.1.
    EXPECT_EQ(songsApp->BetaVersions, (std::vector<std::string>{"1.0", "1.1"}));
    EXPECT_EQ(songsApp->ProdVersions, (std::vector<std::string>{"2.0"}));
    EXPECT_EQ(songsApp->ProdVersionsGoogle, (std::vector<std::string>{"1.0", ""})) << "a trailing ; adds an empty piece";
    // An empty column gives an empty list, not a list with one empty piece, although "1.0;" does
    // keep the empty piece after its separator.
    EXPECT_TRUE(songsApp->BetaVersionsGoogle.empty());
    EXPECT_EQ(MasterTableAppIdentification::GetInfo("songs"), nullptr) << "text keys are case-sensitive";
    EXPECT_EQ(MasterTableAppIdentification::GetInfo("Launcher")->GooglePlayUri, "");

    const auto* hello = MasterTableUiText::GetInfo("HELLO");
    ASSERT_NE(hello, nullptr);
    EXPECT_EQ(hello->KoKr, "안녕");
    EXPECT_EQ(hello->ZhCn, "中文");
}

// Real family databases are loosely typed: columns declared without a type keep what was put in.
TEST_F(MasterTablesTest, LooselyTypedColumnsLoadAsSqliteConvertsThem) {
    // This app table also leaves out the store address and identification columns, so a load must
    // succeed without them.
    auto path = MakeDatabase("loose.bytes",
                             "CREATE TABLE app_identification (app_identification_mid, use_app, beta_versions, prod_versions,"
                             " beta_versions_google, prod_versions_google, beta_versions_apple, prod_versions_apple);"
                             "CREATE TABLE songs (songs_mid, file_name, name, category, release_date, length, view_count, customize);"
                             "CREATE TABLE ui_text (ui_text_mid, ko_kr, en_us, fr_fr, es_es, zh_cn);"
                             "INSERT INTO app_identification VALUES ('Songs', '1', 2, 2.5, '', '', '', '');"
                             "INSERT INTO songs VALUES (185.0, 185, 1234, 'Numbers', '2024-01-01', 3.25, '42', '');"
                             "INSERT INTO songs VALUES ('186', 'f', 'n', 'Numbers', '2024-01-02', '0:30', 7.0, 1);"
                             "INSERT INTO ui_text VALUES (404, '', '', '', '', '');");
    Status status = MasterData::LoadFile(path);
    ASSERT_TRUE(status) << status.Error();
    // The key was stored as the real number 185.0 and is found as the integer 185.
    const MasterInfoSongs* song = MasterTableSongs::GetInfo(185);
    ASSERT_NE(song, nullptr);
    // The column has no type, so SQLite kept the integer 185, and reading it as text gives "185".
    // In the same way 3.25 becomes the length "3.25".
    EXPECT_EQ(song->FileName, std::optional<std::string_view>("185"));
    EXPECT_EQ(song->Name, "1234");
    EXPECT_EQ(song->Length, "3.25");
    // The conversion also works the other way: the text '42' is read as the number 42, and 7.0 in
    // the next row as 7.
    EXPECT_EQ(song->ViewCount, 42);
    ASSERT_NE(MasterTableSongs::GetInfo(186), nullptr);
    EXPECT_EQ(MasterTableSongs::GetInfo(186)->ViewCount, 7);
    EXPECT_EQ(MasterTableSongs::GetInfo(186)->Customize, "1");
    const MasterInfoAppIdentification* app = MasterTableAppIdentification::GetInfo("Songs");
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(app->UseApp, 1);
    // A number in a list column is turned into text before it is split, so 2 becomes the single
    // piece "2".
    EXPECT_EQ(app->BetaVersions, (std::vector<std::string>{"2"}));
    EXPECT_EQ(app->ProdVersions, (std::vector<std::string>{"2.5"}));
    // The integer key 404 is stored under its text form.
    EXPECT_NE(MasterTableUiText::GetInfo("404"), nullptr);
}

// The second file has rows in ui_text alone, so whatever else remains visible afterwards would
// have to come from the first load.
TEST_F(MasterTablesTest, EmptySongsTableAndSecondLoadReplaceEverything) {
    ASSERT_TRUE(MasterData::LoadFile(MakeDatabase("a.bytes", std::string(masterSchema) + goodRows)));
    ASSERT_EQ(MasterTableSongs::GetDic()->Count(), 4u);
    Status second = MasterData::LoadFile(MakeDatabase("b.bytes", std::string(masterSchema) +
                                                                     "INSERT INTO ui_text VALUES ('', '', '', 'Bye', '', 'BYE');"));
    ASSERT_TRUE(second) << second.Error();
    // The songs table was read but had no rows, so the dictionary exists and is empty; null would
    // mean it was never loaded.
    ASSERT_NE(MasterTableSongs::GetDic(), nullptr);
    EXPECT_EQ(MasterTableSongs::GetDic()->Count(), 0u);
    EXPECT_EQ(MasterTableUiText::GetInfo("HELLO"), nullptr);
    EXPECT_NE(MasterTableUiText::GetInfo("BYE"), nullptr);
    EXPECT_EQ(MasterTableAppIdentification::GetDic()->Count(), 0u);
}

// Thumbnails, filters and the player keep song records; a later load must leave those readable.
TEST_F(MasterTablesTest, RecordsHandedOutStayReadableAfterLaterLoads) {
    ASSERT_TRUE(MasterData::LoadFile(MakeDatabase("a.bytes", std::string(masterSchema) + goodRows)));
    // Song 3 is chosen because the later files also contain an id 3. If a load wrote over records
    // in place, this pointer would show "Other song".
    const MasterInfoSongs* kept = MasterTableSongs::GetInfo(3);
    ASSERT_NE(kept, nullptr);
    // This record is reached through enumeration instead of a lookup. It is the first row read,
    // song 7.
    const MasterInfoSongs* listed = &MasterTableSongs::GetDic()->begin()->second;
    const std::string otherRows = "INSERT INTO songs VALUES ('', 1, '9:99', '2030-01-01', 'Other', 'Other song', 'other', 3, NULL);";
    // Two further loads, because keeping just the previous set of records alive would pass after
    // one and fail after the second.
    for (const char* file : {"b.bytes", "c.bytes"})
        ASSERT_TRUE(MasterData::LoadFile(MakeDatabase(file, std::string(masterSchema) + otherRows)));
    // Clear takes the tables away from lookups, but the records handed out before it must still be
    // readable.
    MasterTableSongs::Clear();
    EXPECT_EQ(kept->Name, "Hokey");
    EXPECT_EQ(kept->FileName, std::optional<std::string>("hokey"));
    EXPECT_EQ(kept->Category, "Dance");
    EXPECT_EQ(kept->ReleaseDate, "2024-01-05 10:00");
    EXPECT_EQ(listed->Name, "Old MacDonald");
}

// How far a failing load gets: tables before the failure hold the new rows, the failing table the
// rows before the failure, the tables after it what an earlier load left there.
TEST_F(MasterTablesTest, BadFilesEndTheLoadWhereTheyFail) {
    const std::string apps = "INSERT INTO app_identification VALUES ('', '', '', '', '', '', 1, '', '', '', '', 'Songs');";
    const std::string twoSongs = "INSERT INTO songs VALUES ('', 1, '', '2024-01-01', 'A', 'One', 'one', 1, NULL);"
                                 "INSERT INTO songs VALUES ('', 2, '', '2024-01-02', 'A', 'Two', 'two', 2, NULL);";
    // This file has no rows for apps or songs, just the text OLD, which serves as the mark for
    // whether ui_text was replaced.
    auto previous = MakeDatabase("previous.bytes", std::string(masterSchema) +
                                                       "INSERT INTO ui_text VALUES ('', '', '', 'Old', '', 'OLD');");
    auto missing = folder / "missing.bytes";
    auto text = WriteFile("text.bytes", "just some text, not SQLite at all, but longer than nothing\n");
    // Four thousand songs with names of 200 digits spread over many pages, so cutting the file to
    // two thirds removes whole pages of it.
    auto truncated = MakeDatabase("truncated.bytes",
                                  std::string(masterSchema) + apps +
                                      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000) "
                                      "INSERT INTO songs SELECT '', i, '', '2024-01-01', 'A', printf('%0200d', i), 'f' || i, i, NULL FROM n;");
    fs::resize_file(truncated, fs::file_size(truncated) * 2 / 3);
    // The app table is complete here, so the load gets past it and fails at the missing songs
    // table.
    auto noSongs = MakeDatabase("nosongs.bytes",
                                "CREATE TABLE app_identification (app_identification_mid TEXT, use_app INTEGER,"
                                " beta_versions TEXT, prod_versions TEXT, beta_versions_google TEXT, prod_versions_google TEXT,"
                                " beta_versions_apple TEXT, prod_versions_apple TEXT);"
                                "INSERT INTO app_identification VALUES ('Songs', 1, '', '', '', '', '', '');");
    // The fault sits in the last table, so apps and both songs are already in place when the load
    // ends, and OLD is gone.
    auto nullKey = MakeDatabase("nullkey.bytes", std::string(masterSchema) + apps + twoSongs +
                                                     "INSERT INTO ui_text VALUES ('', '', '', 'x', '', NULL);");
    // The NULL is in beta_versions, the sixth column. List columns refuse NULL, whereas plain text
    // columns such as google_play_uri take it as empty.
    auto nullList = MakeDatabase("nulllist.bytes", std::string(masterSchema) +
                                                       "INSERT INTO app_identification VALUES ('', '', '', '', '', NULL, 1, '', '', '', '', 'Songs');");
    // The third row repeats key 1. The first two songs stay, and song 4 behind the duplicate is
    // never added.
    auto duplicate = MakeDatabase("duplicate.bytes", std::string(masterSchema) + apps + twoSongs +
                                                         "INSERT INTO songs VALUES ('', 3, '', '2024-01-03', 'A', 'Again', 'again', 1, NULL);"
                                                         "INSERT INTO songs VALUES ('', 4, '', '2024-01-04', 'A', 'Four', 'four', 4, NULL);");
    // An INTEGER column in SQLite still stores text that is not a number, so 'lots' gets into the
    // file and is found out when the row is read.
    auto wrongType = MakeDatabase("wrongtype.bytes", std::string(masterSchema) + apps + twoSongs +
                                                         "INSERT INTO songs VALUES ('', 'lots', '', '2024-01-03', 'A', 'Three', 'three', 3, NULL);");
    // Read only real tables: a view of the same name is refused before it computes a row.
    auto songsView = MakeDatabase("songsview.bytes",
                                  std::string(masterSchema) + apps +
                                      "DROP TABLE songs; CREATE VIEW songs AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL"
                                      " SELECT i + 1 FROM n WHERE i < 3) SELECT i AS songs_mid, 'f' || i AS file_name FROM n;");

    // One broken file with the texts its error must contain and the state of the three tables
    // after the failed load.
    struct Case {
        fs::path path;
        std::vector<std::string> causes;  // each must appear in the error text
        int appRows;                      // -1: the dictionary was not replaced (still the earlier load's)
        int songRows;
        bool uiTextKept;                  // ui_text still holds the earlier load's OLD
    };
    // For example, noSongs expects 1, 0 and true: one app was loaded, the song dictionary was
    // replaced by an empty one and ui_text was not reached. wrongType also expects 0 songs
    // although two good rows come before the bad one, while duplicate keeps its first two.
    const std::vector<Case> cases = {
        {missing, {missing.string(), "unable to open"}, 0, -1, true},
        {text, {text.string(), "table app_identification", "not a database"}, 0, -1, true},
        // SQLite sees the file is shorter than its header says before reading any table.
        {truncated, {truncated.string(), "table app_identification", "malformed"}, 0, -1, true},
        {noSongs, {noSongs.string(), "table songs", "no such table: songs"}, 1, 0, true},
        {nullKey, {nullKey.string(), "table ui_text", "column ui_text_mid", "NULL"}, 1, 2, false},
        {nullList, {nullList.string(), "column beta_versions,", "NULL"}, 0, -1, true},
        {duplicate, {duplicate.string(), "table songs", "column songs_mid", "row 3", "key 1 is already present"}, 1, 2, true},
        {wrongType, {wrongType.string(), "table songs", "column view_count", "row 3", "\"lots\""}, 1, 0, true},
        {songsView, {songsView.string(), "table songs", "songs is a view"}, 1, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.filename().string());
        MasterTableSongs::Clear();
        MasterTableAppIdentification::Clear();
        // Every case starts from the same earlier load. It leaves an empty app dictionary, so an
        // expected app count of 0 does not tell whether the failing load replaced it.
        ASSERT_TRUE(MasterData::LoadFile(previous));
        MasterTableSongs::Clear();  // so "not replaced" is visible as "never loaded"

        Status status = MasterData::LoadFile(c.path);
        ASSERT_FALSE(status);
        // The error has to name the file and, where it applies, the table, column and row, because
        // that text is what helps to find the bad entry.
        for (const auto& cause : c.causes) EXPECT_NE(status.Error().find(cause), std::string::npos) << status.Error();
        if (c.appRows >= 0) {
            ASSERT_NE(MasterTableAppIdentification::GetDic(), nullptr);
            EXPECT_EQ(MasterTableAppIdentification::GetDic()->Count(), static_cast<std::size_t>(c.appRows));
        }
        // A negative count expects the null left by the Clear above, which shows that the load
        // never got as far as songs.
        if (c.songRows < 0) {
            EXPECT_EQ(MasterTableSongs::GetDic(), nullptr);
        } else {
            ASSERT_NE(MasterTableSongs::GetDic(), nullptr);
            EXPECT_EQ(MasterTableSongs::GetDic()->Count(), static_cast<std::size_t>(c.songRows));
        }
        // OLD is found exactly when the load ended before it replaced ui_text.
        EXPECT_EQ(MasterTableUiText::GetInfo("OLD") != nullptr, c.uiTextKept);
    }
}

}  // namespace
