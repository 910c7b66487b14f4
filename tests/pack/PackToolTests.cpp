// songs-pack end to end: the real binary builds from a small catalogue, and inspect reports what
// the application would see, including the cause when a database would not load.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

// POSIX leaves this declaration to the program. Pack hands the variable on, so the tool runs with
// the test's own environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// exitCode stays -1 when the tool could not be started, was killed at the deadline or ended by a
// signal, so it can't be confused with the 0 or 1 the tests expect. In the first two cases out and
// err stay empty.
struct ToolRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Turns a mode into text such as "0644", so a failed comparison prints something readable. The
// buffer is large enough even for perms::unknown, which is 0xFFFF and takes six octal digits.
std::string Octal(fs::perms mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode));
    return text;
}

// Reads in binary, so the bytes arrive unchanged. A file that can't be opened gives an empty
// string and no error; a check that something is absent from the result should therefore stand
// beside one that finds something.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Gives each test a folder of its own with media files, and the means to write a catalogue or a
// database there and to run the tool on it.
class PackToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Test name and process id keep tests that run at the same time apart. The folder is
        // removed first in case an earlier process with the same id left one behind.
        folder = fs::temp_directory_path() /
                 ("pack_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "media");
        static const unsigned char png[] = {
            0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
            0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00,
            0x0d, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0xfc, 0xcf, 0xc0, 0xf0, 0x1f, 0x00, 0x05, 0x05, 0x02, 0x00,
            0x5f, 0xc8, 0xf1, 0xd2, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
        for (const char* name : {"one", "two"}) {
            std::ofstream(folder / "media" / (std::string(name) + ".png"), std::ios::binary)
                .write(reinterpret_cast<const char*>(png), sizeof png);
            // The content includes the song's name, so a copied video shows which source it came
            // from.
            std::ofstream(folder / "media" / (std::string(name) + ".mp4"), std::ios::binary) << "not really a video " << name;
        }
    }
    void TearDown() override { fs::remove_all(folder); }

    // Starts the tool with an argument vector (no shell) and waits at most 60 s.
    ToolRun Pack(std::vector<std::string> args) {
        // The program's path must go in before the pointers are taken: argv points into the
        // strings of args, and a later insert could move them. posix_spawn also needs the closing
        // null pointer.
        args.insert(args.begin(), SONGS_PACK_BINARY);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        fs::path out = folder / "stdout.txt", err = folder / "stderr.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Output goes to files and not to pipes, so the tool can't block on a full pipe while this
        // process only waits. O_TRUNC matters because several runs in one test reuse the same two
        // names.
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = 0;
        ToolRun run;
        // posix_spawn returns its error number directly, and it takes argv[0] as a path without
        // searching PATH.
        int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            ADD_FAILURE() << "cannot start " << argv[0];
            return run;
        }
        int status = 0;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // With WNOHANG, waitpid returns 0 as long as the child is running, which allows the
        // deadline to be checked between the 5 ms pauses.
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid, SIGKILL);
                // After the kill a blocking wait collects the child, so it doesn't remain as a
                // zombie.
                waitpid(pid, &status, 0);
                ADD_FAILURE() << "songs-pack did not finish in time";
                return run;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // WEXITSTATUS has a meaning only after a normal exit. A crash becomes -1 and so can't pass
        // for the exit code 1 of a refused input.
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.out = ReadFile(out);
        run.err = ReadFile(err);
        return run;
    }

    // Puts the given song objects into an otherwise fixed catalogue, replacing the one written
    // before. It lies next to the media folder that the songs name by relative paths. The \n stays
    // an escape for the JSON parser because the literal is raw, and ONLY_MASTER is marked for the
    // database alone.
    fs::path WriteCatalogue(const std::string& songs) {
        fs::path path = folder / "catalogue.json";
        std::ofstream(path) << R"({"songs": [)" << songs << R"(],
            "app_identification": [{"app_identification_mid": "Songs", "use_app": true, "beta_versions": ["1.0", "1.1"]}],
            "texts": [{"key": "DNS_FAILURE", "en_us": "No server.\nTry again.", "ko_kr": "서버 없음"},
                      {"key": "ONLY_MASTER", "en_us": "m", "in": "master"}]})";
        return path;
    }

    // Writes through SQLite directly, without the tool, so a database can hold faults on purpose.
    // One sqlite3_exec runs all statements of the string. The check is EXPECT because ASSERT can't
    // be used in a function that returns a value, and sqlite3_free accepts the null pointer that
    // success leaves.
    fs::path MakeDatabase(const std::string& name, const std::string& sql) {
        fs::path path = folder / name;
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
        return path;
    }

    fs::path folder;
};

// Song 2 stands before song 1, so keeping the catalogue's order can be told from sorting by key.
// Only song 2 is embedded, and song 3 has neither a file name nor a thumbnail.
const std::string goodSongs =
    R"({"songs_mid": 2, "file_name": "two", "name": "Two", "category": "B", "release_date": "2024-02-01",
        "view_count": 5, "video": "media/two.mp4", "thumbnail": "media/two.png", "embed": true},
       {"songs_mid": 1, "file_name": "one", "name": "One", "category": "A", "release_date": "2024-01-01",
        "customize": "Mine", "thumbnail": "media/one.png"},
       {"songs_mid": 3, "file_name": null, "name": "Nothing yet", "category": "A", "release_date": "2024-01-01"})";

TEST_F(PackToolTest, BuildsEveryOutputAndInspectShowsWhatTheApplicationLoads) {
    auto catalogue = WriteCatalogue(goodSongs);
    fs::path resources = folder / "resources", publish = folder / "publish";
    ToolRun build = Pack({"build", catalogue.string(), "--resources", resources.string(), "--publish", publish.string()});
    ASSERT_EQ(build.exitCode, 0) << build.err;

    for (const char* phase : {"dev", "alpha", "beta", "prod"}) {
        EXPECT_TRUE(fs::exists(resources / "MasterData" / (std::string("master_data_") + phase + ".bytes"))) << phase;
        EXPECT_TRUE(fs::exists(publish / (std::string("master_data_") + phase + ".bytes"))) << phase;
    }
    EXPECT_EQ(ReadFile(resources / "two" / "two.mp4"), "not really a video two");
    EXPECT_FALSE(fs::exists(resources / "one")) << "only embedded songs are copied";
    auto atlas = nlohmann::json::parse(ReadFile(resources / "thumbnailatlas" / "thumbnailatlas.json"));
    // Two sprites for three songs, since song 3 has no thumbnail.
    EXPECT_EQ(atlas["sprites"].size(), 2u);
    std::string table = ReadFile(resources / "Table" / "UI_LOCAL_MSG.txt");
    // A row has six fields: the key, the Korean and the English text, and three languages left
    // empty here, which gives the three tabs at the end. The line break inside the English text is
    // written as backslash and n, because a real one would split the row.
    EXPECT_NE(table.find("DNS_FAILURE\t서버 없음\tNo server.\\nTry again.\t\t\t\n"), std::string::npos) << table;
    EXPECT_EQ(table.find("ONLY_MASTER"), std::string::npos);
    std::string hashes = ReadFile(publish / "master_data_hash.txt");
    EXPECT_NE(hashes.find("master_data_beta.bytes\t"), std::string::npos) << hashes;

    ToolRun inspect = Pack({"inspect", (resources / "MasterData" / "master_data_beta.bytes").string()});
    ASSERT_EQ(inspect.exitCode, 0) << inspect.err;
    auto tables = nlohmann::json::parse(inspect.out);
    ASSERT_EQ(tables["songs"].size(), 3u);
    EXPECT_EQ(tables["songs"][0]["SongsMid"], 2) << "catalogue order is row order";
    EXPECT_TRUE(tables["songs"][2]["FileName"].is_null());
    EXPECT_EQ(tables["songs"][1]["Customize"], "Mine");
    EXPECT_EQ(tables["app_identification"][0]["BetaVersions"], nlohmann::json({"1.0", "1.1"}));
    // Both texts are in the database, including ONLY_MASTER, which the table above must leave out.
    EXPECT_EQ(tables["ui_text"].size(), 2u);

    // Nothing changed, nothing rewritten: the application's copy step then finds equal digests.
    auto database = resources / "MasterData" / "master_data_beta.bytes";
    // Setting the time back an hour makes a rewrite visible: a file written again would carry the
    // present time, however quickly the second build follows the first.
    auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    fs::last_write_time(database, old);
    ASSERT_EQ(Pack({"build", catalogue.string(), "--resources", resources.string()}).exitCode, 0);
    EXPECT_EQ(fs::last_write_time(database), old);
}

// A web server runs as its own user: everything the tool writes is readable by all and every
// folder it makes can be entered by all, whatever umask the tool was started with, also when a run
// finds a file unchanged that an earlier run left owner-only.
TEST_F(PackToolTest, EveryOutputIsReadableByAllWhateverTheUmask) {
    auto catalogue = WriteCatalogue(goodSongs);
    fs::path resources = folder / "resources", publish = folder / "publish";
    // The umask belongs to the process and is inherited by the tool. With 077 a plain create would
    // give 0600 for files and 0700 for folders. It is put back before the first ASSERT, because a
    // failed one leaves the test at once and later tests would keep the strict mask.
    const mode_t previous = ::umask(077);
    // The publish folder doesn't exist yet, so the tool has to make two levels here, and both must
    // end up open to all.
    ToolRun build = Pack({"build", catalogue.string(), "--resources", resources.string(), "--publish", (publish / "masterdata").string()});
    ToolRun bundles = Pack({"bundles", catalogue.string(), "--resources", resources.string(), "--publish", (publish / "bundles").string()});
    // Makes the hash list owner-only between two equal builds. The third run has no new content
    // for it, so the mode must be put right even where nothing needs writing.
    fs::permissions(publish / "masterdata" / "master_data_hash.txt", fs::perms::owner_read | fs::perms::owner_write);
    ToolRun again = Pack({"build", catalogue.string(), "--resources", resources.string(), "--publish", (publish / "masterdata").string()});
    ::umask(previous);
    ASSERT_EQ(build.exitCode, 0) << build.err;
    ASSERT_EQ(bundles.exitCode, 0) << bundles.err;
    ASSERT_EQ(again.exitCode, 0) << again.err;

    // These are 0644 for files and 0755 for folders; without the execute bits a folder could be
    // listed but not entered.
    constexpr fs::perms file = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
    constexpr fs::perms folderMode = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec;
    std::size_t files = 0;
    for (const fs::path& top : {resources, publish}) {
        // The recursive iterator doesn't yield the folder it starts from, so that one is checked
        // on its own.
        EXPECT_EQ(Octal(fs::status(top).permissions()), Octal(folderMode)) << top;
        for (const auto& entry : fs::recursive_directory_iterator(top)) {
            EXPECT_EQ(Octal(entry.status().permissions()), Octal(entry.is_directory() ? folderMode : file)) << entry.path();
            files += entry.is_regular_file() ? 1 : 0;
        }
    }
    // Guards against a loop that found next to nothing and passed for that reason.
    EXPECT_GE(files, 12u);  // the databases twice, the hash list, the table, the atlas, a video, bundles
}

TEST_F(PackToolTest, InspectNamesTheCauseOfEveryBadDatabase) {
    // Holds the three tables that inspect reads, so each faulty database made from it has just the
    // fault that its rows bring in.
    const std::string schema =
        "CREATE TABLE app_identification (app_identification_mid TEXT, use_app INTEGER, beta_versions TEXT,"
        " prod_versions TEXT, beta_versions_google TEXT, prod_versions_google TEXT, beta_versions_apple TEXT,"
        " prod_versions_apple TEXT);"
        "CREATE TABLE songs (songs_mid INTEGER, file_name TEXT, name TEXT, view_count INTEGER);"
        "CREATE TABLE ui_text (ui_text_mid TEXT, en_us TEXT);";
    auto text = folder / "text.bytes";
    std::ofstream(text) << "a plain text file that is certainly not a database\n";
    // 3000 rows with a name of 200 digits come to more than 600,000 bytes. Cut in half, the file
    // still begins like a database but lacks pages, so it is reported as malformed and not as "not
    // a database".
    auto truncated = MakeDatabase("truncated.bytes", schema +
                                                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                                                         "INSERT INTO songs SELECT i, 'f' || i, printf('%0200d', i), 0 FROM n;");
    fs::resize_file(truncated, fs::file_size(truncated) / 2);
    struct Case {
        fs::path file;
        std::vector<std::string> causes;
    };
    // The causes also show how far loading got. In notable.bytes the first table exists and is
    // empty, songs is missing, and ui_text is not reached. In duplicate.bytes the first row with
    // key 1 is kept and the second refused, hence 1 row. In wrongtype.bytes SQLite stores 'many'
    // as text despite the INTEGER column, so the tool has to notice it.
    const std::vector<Case> cases = {
        {folder / "absent.bytes", {"absent.bytes", "unable to open"}},
        {text, {"text.bytes", "not a database"}},
        {truncated, {"truncated.bytes", "malformed"}},
        {MakeDatabase("notable.bytes", "CREATE TABLE app_identification (app_identification_mid TEXT);"),
         {"table songs", "no such table: songs", "app_identification: 0 rows, songs: 0 rows, ui_text: not reached"}},
        {MakeDatabase("nullkey.bytes", schema + "INSERT INTO ui_text VALUES (NULL, 'x');"), {"table ui_text", "column ui_text_mid", "NULL"}},
        {MakeDatabase("duplicate.bytes", schema + "INSERT INTO songs VALUES (1, 'a', 'A', 0), (1, 'b', 'B', 0);"),
         {"table songs", "key 1 is already present", "songs: 1 rows"}},
        {MakeDatabase("wrongtype.bytes", schema + "INSERT INTO songs VALUES (1, 'a', 'A', 'many');"),
         {"table songs", "column view_count", "\"many\""}},
    };
    for (const auto& c : cases) {
        ToolRun run = Pack({"inspect", c.file.string()});
        EXPECT_EQ(run.exitCode, 1) << c.file;
        // A database that fails to load must give no partial JSON; everything it has to say goes
        // to the error output.
        EXPECT_TRUE(run.out.empty()) << run.out;
        for (const auto& cause : c.causes) EXPECT_NE(run.err.find(cause), std::string::npos) << cause << "\n" << run.err;
    }

    auto table = folder / "UI_LOCAL_MSG.txt";
    std::ofstream(table) << "header\nGOOD\tk\te\tf\ts\tz\nSHORT\tk\te\tf\ts\nGOOD\tx\tx\tx\tx\tx\n";
    ToolRun run = Pack({"inspect", "--text", table.string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(nlohmann::json::parse(run.out).size(), 1u);
    EXPECT_NE(run.err.find("line 3: 5 fields instead of 6"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("line 4: the key GOOD was given before"), std::string::npos) << run.err;
}

TEST_F(PackToolTest, InspectShowsTextThatIsNotUtf8WithReplacementMarks) {
    // Family databases and tables are edited by hand; a stray Latin-1 byte must not end the tool.
    auto database = MakeDatabase("latin1.bytes",
                                 "CREATE TABLE app_identification (app_identification_mid TEXT);"
                                 "CREATE TABLE songs (songs_mid INTEGER, file_name TEXT, name TEXT);"
                                 "CREATE TABLE ui_text (ui_text_mid TEXT, en_us TEXT);"
                                 "INSERT INTO songs VALUES (1, 'one', CAST(X'43616ce9' AS TEXT));"
                                 "INSERT INTO ui_text VALUES ('MENU', CAST(X'4d656e75ff' AS TEXT));");
    auto table = folder / "UI_LOCAL_MSG.txt";
    // The third field is the English text, and a lone byte fa is not valid UTF-8. The two
    // databases' texts above are built with CAST from hex, since SQL text in this source could not
    // hold such bytes readably and a bare X'' literal would be stored as a blob.
    std::ofstream(table, std::ios::binary) << "header\nMENU\tk\tMen\xfa\tf\ts\tz\n";
    struct Case {
        std::vector<std::string> args;
        std::string json;  // where the text stands in the output
        std::string shown;
    };
    const Case cases[] = {
        {{"inspect", database.string()}, "/songs/0/Name", "Cal\uFFFD"},
        {{"inspect", database.string()}, "/ui_text/0/EnUs", "Menu\uFFFD"},
        {{"inspect", "--text", table.string()}, "/0/EnUs", "Men\uFFFD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        ToolRun run = Pack(c.args);
        // Exit code 0 is part of the rule: text that isn't UTF-8 is shown with a mark and does not
        // count as a fault.
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // With exceptions turned off, parse returns a discarded value for bad JSON, so the
        // assertion can print the output that caused it.
        auto output = nlohmann::json::parse(run.out, nullptr, false);
        ASSERT_FALSE(output.is_discarded()) << run.out;
        EXPECT_EQ(output.at(nlohmann::json::json_pointer(c.json)), c.shown);
    }
}

TEST_F(PackToolTest, BadCataloguesAreRefusedWithTheirCause) {
    // The pairs hold the songs and a fragment the error must contain. The cases are a key used
    // twice, a file name that would lead out of its folder, a date in another format, a thumbnail
    // that doesn't exist, and 18446744073709551615, which is 2^64 - 1 and would turn into -1 if it
    // were forced into a signed 64-bit integer.
    const std::pair<std::string, std::string> cases[] = {
        {R"({"songs_mid": 1, "file_name": "one", "name": "A", "category": "A", "release_date": "2024-01-01", "thumbnail": "media/one.png"},
            {"songs_mid": 1, "file_name": "two", "name": "B", "category": "A", "release_date": "2024-01-01", "thumbnail": "media/two.png"})",
         "song 1: songs_mid is used twice"},
        {R"({"songs_mid": 1, "file_name": "../one", "name": "A", "category": "A", "release_date": "2024-01-01"})", "not a plain name"},
        {R"({"songs_mid": 1, "file_name": "one", "name": "A", "category": "A", "release_date": "01.01.2024", "thumbnail": "media/one.png"})",
         "release_date"},
        {R"({"songs_mid": 1, "file_name": "one", "name": "A", "category": "A", "release_date": "2024-01-01", "thumbnail": "media/none.png"})",
         "thumbnail"},
        {R"({"songs_mid": 18446744073709551615, "file_name": "one", "name": "A", "category": "A", "release_date": "2024-01-01"})",
         "\"songs_mid\" is out of range"},
    };
    for (const auto& [songs, cause] : cases) {
        ToolRun run = Pack({"build", WriteCatalogue(songs).string(), "--resources", (folder / "out").string()});
        EXPECT_EQ(run.exitCode, 1) << songs;
        EXPECT_NE(run.err.find(cause), std::string::npos) << run.err;
        // All rounds share one output folder, so the first catalogue that left something behind
        // makes this check fail from then on; the first failure reported is the one to look at.
        EXPECT_FALSE(fs::exists(folder / "out" / "MasterData")) << "nothing is written from a refused catalogue";
    }

    // A spreadsheet saved in Latin-1: the JSON form cannot hold such bytes, and the CSV form refuses them.
    fs::path csv = folder / "songs.csv";
    std::ofstream(csv, std::ios::binary) << "songs_mid,file_name,name,category,release_date,thumbnail\n"
                                            "1,on\xe9,One,A,2024-01-01,media/one.png\n";
    ToolRun run = Pack({"build", csv.string(), "--resources", (folder / "out").string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("line 2: file_name is not UTF-8"), std::string::npos) << run.err;
    // The out folder was also used by the loop above, so this holds only if none of those runs
    // wrote a database either.
    EXPECT_FALSE(fs::exists(folder / "out" / "MasterData"));
}

}  // namespace
