// The web path of the master-data loader against a real server on 127.0.0.1: the digest list and
// the database, each with its faults, always ending in the box and the tables the start goes on with.

#include "MasterFixture.h"

#include "bundles/Resources.h"
#include "common/CommonExtension.h"
#include "common/OfflineMode.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/storage/DataPaths.h"
#include "engine/storage/Md5.h"
#include "http/TestServer.h"
#include "masterdata/MasterDataHashList.h"
#include "common/OfflineMode.h"
#include "masterdata/MasterDataLoader.h"
#include "masterdata/MasterTableSongs.h"
#include "ui/MessageBoxPopup.h"

#include <atomic>
#include <cctype>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Tells Answer how to treat a request for a published file.
enum class Serve {
    Body,      // the bytes, complete
    NotFound,  // 404
    Short,     // announces every byte, sends half, closes
    Silent,    // takes the request and never answers
};

// Naming the bytes alone means a complete answer; a fault has to be asked for.
struct Published {
    std::string bytes;
    Serve how = Serve::Body;
};

class MasterDataLoaderTest : public MasterFixture {
protected:
    void SetUp() override {
        MasterFixture::SetUp();
        Engine::Reset();
        Time::SetFixedStep(1.0 / 60.0);
        ASSERT_TRUE(DataPaths::SetDataFolder(folder / "data"));
        MasterTableSongs::Clear();
        MasterDataLoader::IsLoaded = false;
        MasterDataLoader::useAssetbundle = false;
        MasterDataLoader::stallTime = 500ms;
        MessageBoxPopup::message.clear();
        SceneManager::Register(MessageBoxPopup::SceneName, [this](Scene&) { ++boxes; });

        server.Http().Get("/md/(.*)", [this](const httplib::Request& request, httplib::Response& response) {
            Answer(request.matches[1], response);
        });
        server.Start();
        WriteFile("resources/AssetbundleSettings.json",
                  R"({"settingsInfos": [], "masterDataDownloadUri": ")" + server.Url("/md") + R"("})");
        Resources::SetBuiltInFolder(folder / "resources");

        oldDatabase = SongsDatabase("old.sqlite", 1);
        newDatabase = SongsDatabase("new.sqlite", 2);
    }
    void TearDown() override {
        stopping = true;
        server.Stop();
        Engine::Reset();
        MasterDataLoader::stallTime = HttpOptions{}.stallTime;
        MasterFixture::TearDown();
    }

    std::string SongsDatabase(const std::string& name, int mid) {
        return ReadFile(MakeDatabase(name, std::string(masterSchema) +
                                               "INSERT INTO songs VALUES ('', 1, '', '2024-01-01', 'A', 'S', 's', " +
                                               std::to_string(mid) + ", NULL);"));
    }

    // Replaces what was published under the name before. A request already being answered works on
    // its own copy and is not affected.
    void Publish(const std::string& name, Published published) {
        std::lock_guard lock(mutex);
        files[name] = std::move(published);
    }
    // A name that was never asked for gives 0. Counts grow for the whole test, so a loop has to
    // compare them before and after.
    int Requests(const std::string& name) {
        std::lock_guard lock(mutex);
        return requests[name];
    }

    // Runs the web path for "dev" to its end, then the frames that show a box.
    void Synchronise() {
        // The loader makes progress as frames run, so the loop alternates one frame with a short
        // sleep that leaves time to the server. The limit of 20 seconds is real time: a loader
        // that hangs fails the test instead of blocking it. The assertion leaves only this helper,
        // and the caller goes on with its own checks.
        auto& loader = SceneObject::Create("MasterDataLoader").AddComponent<MasterDataLoader>();
        loader.Initialize("dev");
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (loader.IsRunning() && std::chrono::steady_clock::now() < deadline) {
            Engine::RunFrame();
            std::this_thread::sleep_for(1ms);
        }
        ASSERT_FALSE(loader.IsRunning()) << "the loader is still running";
        Engine::RunFrames(3);
    }

    fs::path LocalFile() const { return folder / "data" / "master_data_dev.bytes"; }
    // The download's place beside the database until its digest has been checked. No run may leave
    // it behind.
    fs::path StagingFile() const { return folder / "data" / "master_data_dev.bytes.download"; }

    std::string oldDatabase, newDatabase;
    // Box scenes opened so far; tests with several cases set it back to 0 themselves.
    int boxes = 0;

private:
    // Counts the request first, so one that ends in 404 is counted as well. The entry is copied
    // and the lock released before answering; a silent answer holding the lock would block Publish
    // and Requests on the test thread.
    void Answer(const std::string& name, httplib::Response& response) {
        Published published;
        {
            std::lock_guard lock(mutex);
            ++requests[name];
            auto found = files.find(name);
            if (found == files.end()) {
                response.status = 404;
                return;
            }
            published = found->second;
        }
        // Shared because the content provider below is called after this method has returned, when
        // the local copy is gone.
        auto body = std::make_shared<std::string>(published.bytes);
        switch (published.how) {
            case Serve::Body: response.set_content(*body, "application/octet-stream"); return;
            case Serve::NotFound: response.status = 404; return;
            case Serve::Short:
                // The full size is announced but half is sent. For 1000 bytes the first call
                // writes 500; the next starts at offset 500 and returns false, which ends the
                // transfer early.
                response.set_content_provider(body->size(), "application/octet-stream",
                                              [body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                                  if (offset >= body->size() / 2) return false;
                                                  return sink.write(body->data() + offset, body->size() / 2 - offset);
                                              });
                return;
            case Serve::Silent: {
                // Held until the case is over, so no server thread stays taken by an earlier one.
                const int held = generation;
                while (!stopping && generation == held) std::this_thread::sleep_for(5ms);
                return;
            }
        }
    }

    TestServer server;
    // Set once, at the end of a test, and read by server threads waiting in a silent answer.
    std::atomic<bool> stopping{false};

protected:
    // Raised by a test when a case is over; a silent answer ends as soon as the number differs
    // from the one it started with.
    std::atomic<int> generation{0};

private:
    std::mutex mutex;
    std::map<std::string, Published> files;
    std::map<std::string, int> requests;
};

enum class Local { None, Old };
enum class After { None, Old, New };
// The box at the end: none; one that only closes; one whose confirmation restarts.
enum class Box { None, Closes, Restarts };

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

TEST_F(MasterDataLoaderTest, WebPathEndsInTheBoxAndTheFileTheStartGoesOnWith) {
    const std::string oldMd5 = Md5::OfText(oldDatabase);
    const std::string newMd5 = Md5::OfText(newDatabase);
    // Published whole and as listed, but two songs share one key: it does not load.
    const std::string damaged = ReadFile(MakeDatabase("damaged.sqlite", std::string(masterSchema) +
                                                      "INSERT INTO songs VALUES ('', 1, '', '2024-01-01', 'A', 'S', 's', 3, NULL);"
                                                      "INSERT INTO songs VALUES ('', 1, '', '2024-01-01', 'B', 'T', 't', 3, NULL);"));
    const std::string line = "master_data_dev.bytes\t" + newMd5 + "\n";
    const std::string otherPhases = "master_data_prod.bytes\t" + oldMd5 + "\nmaster_data_beta.bytes\t" + oldMd5 + "\n";
    const std::string overCap = line + std::string(MasterDataLoader::HashListMaxBytes, '#');
    const std::string network = "DNS_FAILURE", kept = "MASTERDATA_KEPT", unusable = "MASTERDATA_DAMAGED";

    struct Case {
        const char* name;
        std::optional<Published> hashList;  // none: not published (404)
        Published database;
        Local local;
        After after;
        Box box;
        int databaseRequests;
        std::string text = "DNS_FAILURE";
    };
    const Published database{newDatabase};
    const Case cases[] = {
        {"first start online", Published{otherPhases + line}, database, Local::None, After::New, Box::None, 1},
        {"a changed file replaces the old one", Published{line}, database, Local::Old, After::New, Box::None, 1},
        {"an equal digest downloads nothing", Published{"master_data_dev.bytes\t" + oldMd5 + "\n"}, database, Local::Old,
         After::Old, Box::None, 0},
        {"further fields are ignored", Published{"master_data_dev.bytes\t" + newMd5 + "\tsize\t9\n"}, database,
         Local::Old, After::New, Box::None, 1},
        {"CR LF line ends", Published{"master_data_prod.bytes\t" + oldMd5 + "\r\n" + "master_data_dev.bytes\t" + newMd5 +
                                      "\r\n"},
         database, Local::Old, After::New, Box::None, 1},
        {"a name listed twice keeps its first entry",
         Published{line + "master_data_dev.bytes\t" + oldMd5 + "\n"}, database, Local::Old, After::New, Box::None, 1},
        {"hash list not published, local file", std::nullopt, database, Local::Old, After::Old, Box::Closes, 0},
        {"hash list not published, first start", std::nullopt, database, Local::None, After::None, Box::Restarts, 0},
        {"hash list 404", Published{line, Serve::NotFound}, database, Local::Old, After::Old, Box::Closes, 0},
        {"hash list stalls", Published{line, Serve::Silent}, database, Local::Old, After::Old, Box::Closes, 0},
        {"hash list over the cap", Published{overCap}, database, Local::Old, After::Old, Box::Closes, 0},
        {"hash list without the file", Published{otherPhases}, database, Local::Old, After::Old, Box::None, 0},
        {"hash list without the file, first start", Published{otherPhases}, database, Local::None, After::None,
         Box::Restarts, 0},
        {"a line without TAB is ignored", Published{"master_data_dev.bytes\n"}, database, Local::Old, After::Old,
         Box::None, 0},
        {"an empty hash list", Published{""}, database, Local::Old, After::Old, Box::None, 0},
        {"an upper-case digest of a new file fetches it", Published{"master_data_dev.bytes\t" + Upper(newMd5) + "\n"},
         database, Local::None, After::New, Box::None, 1},
        {"an upper-case digest of the local file fetches nothing",
         Published{"master_data_dev.bytes\t" + Upper(oldMd5) + "\n"}, database, Local::Old, After::Old, Box::None, 0},
        {"a listed text that is no digest is not fetched", Published{"master_data_dev.bytes\t" + newMd5 + "0\n"},
         database, Local::Old, After::Old, Box::Closes, 0},
        {"a listed text that is no digest, first start",
         Published{"master_data_dev.bytes\t" + newMd5.substr(0, 31) + "g\n"}, database, Local::None, After::None,
         Box::Restarts, 0},
        {"database 404", Published{line}, Published{newDatabase, Serve::NotFound}, Local::Old, After::Old, Box::Closes, 1},
        {"database 404, first start", Published{line}, Published{newDatabase, Serve::NotFound}, Local::None, After::None,
         Box::Restarts, 1},
        {"database cut short", Published{line}, Published{newDatabase, Serve::Short}, Local::Old, After::Old, Box::Closes,
         1},
        {"database stalls", Published{line}, Published{newDatabase, Serve::Silent}, Local::Old, After::Old, Box::Closes,
         1},
        {"database with another digest", Published{"master_data_dev.bytes\t" + Md5::OfText("other") + "\n"}, database,
         Local::Old, After::Old, Box::Closes, 1},
        {"database with another digest, first start", Published{"master_data_dev.bytes\t" + Md5::OfText("x") + "\n"},
         database, Local::None, After::None, Box::Restarts, 1},
        {"a database that does not load keeps the old one",
         Published{"master_data_dev.bytes\t" + Md5::OfText(damaged) + "\n"}, Published{damaged}, Local::Old, After::Old,
         Box::Restarts, 1, kept},
        {"a database that does not load, first start",
         Published{"master_data_dev.bytes\t" + Md5::OfText(damaged) + "\n"}, Published{damaged}, Local::None,
         After::None, Box::Restarts, 1, unusable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine::Reset();
        SceneManager::Register(MessageBoxPopup::SceneName, [this](Scene&) { ++boxes; });
        MasterTableSongs::Clear();
        MasterDataLoader::IsLoaded = false;
        MessageBoxPopup::message.clear();
        boxes = 0;
        fs::remove_all(folder / "data");
        fs::create_directories(folder / "data");
        Publish("master_data_hash.txt", c.hashList.value_or(Published{"", Serve::NotFound}));
        Publish("master_data_dev.bytes", c.database);
        const int requestsBefore = Requests("master_data_dev.bytes");
        if (c.local == Local::Old) WriteFile("data/master_data_dev.bytes", oldDatabase);
        // Left by runs that ended while checking, or were killed in a transfer or an install.
        WriteFile("data/master_data_dev.bytes.download", "left by a run that ended while checking");
        WriteFile("data/master_data_dev.bytes.download.tmp-Ab12Cd", "half a transfer");
        WriteFile("data/master_data_dev.bytes.tmp-x9Y8z7", "half an install");
        WriteFile("data/song_a_0123.tmp-Ab12Cd", "someone else's");

        Synchronise();
        ++generation;

        EXPECT_EQ(boxes, c.box == Box::None ? 0 : 1);
        if (c.box != Box::None) {
            EXPECT_EQ(MessageBoxPopup::message, CommonExtension::ToLocalizedText(c.text));
            EXPECT_EQ(static_cast<bool>(MessageBoxPopup::onClickYes), c.box == Box::Restarts)
                << "the box restarts exactly when the start cannot go on with what it has, or refused a new file";
        }
        EXPECT_EQ(Requests("master_data_dev.bytes") - requestsBefore, c.databaseRequests);
        EXPECT_FALSE(fs::exists(StagingFile()));
        EXPECT_FALSE(fs::exists(folder / "data" / "master_data_dev.bytes.download.tmp-Ab12Cd"));
        EXPECT_FALSE(fs::exists(folder / "data" / "master_data_dev.bytes.tmp-x9Y8z7"));
        EXPECT_TRUE(fs::exists(folder / "data" / "song_a_0123.tmp-Ab12Cd")) << "not a master-data file";
        switch (c.after) {
            case After::None:
                EXPECT_FALSE(fs::exists(LocalFile()));
                EXPECT_FALSE(MasterDataLoader::IsLoaded);
                break;
            case After::Old:
            case After::New:
                const bool isNew = c.after == After::New;
                EXPECT_EQ(Md5::OfFile(LocalFile()).ValueOr("unreadable"), isNew ? newMd5 : oldMd5) << (isNew ? "new" : "old");
                EXPECT_TRUE(MasterDataLoader::IsLoaded);
                EXPECT_NE(MasterTableSongs::GetInfo(isNew ? 2 : 1), nullptr);
                EXPECT_EQ(MasterTableSongs::GetInfo(isNew ? 1 : 2), nullptr);
                EXPECT_EQ(MasterTableSongs::GetInfo(3), nullptr) << "nothing of a refused file";
                break;
        }
    }
}

// Offline: nothing listens where the files are published.
TEST_F(MasterDataLoaderTest, OfflineStartShowsTheBoxAndGoesOnWithTheLocalFile) {
    TestServer gone;
    gone.Start();
    const std::string closed = gone.Url("/md");
    gone.Stop();
    WriteFile("resources/AssetbundleSettings.json", R"({"settingsInfos": [], "masterDataDownloadUri": ")" + closed + R"("})");
    for (const bool hasLocalFile : {true, false}) {
        SCOPED_TRACE(hasLocalFile ? "local file" : "first start");
        boxes = 0;
        MasterDataLoader::IsLoaded = false;
        MasterTableSongs::Clear();
        fs::remove(LocalFile());
        if (hasLocalFile) WriteFile("data/master_data_dev.bytes", oldDatabase);
        Synchronise();
        EXPECT_EQ(boxes, 1);
        EXPECT_EQ(static_cast<bool>(MessageBoxPopup::onClickYes), !hasLocalFile) << "nothing to go on with: restart";
        EXPECT_EQ(MasterDataLoader::IsLoaded, hasLocalFile);
        EXPECT_EQ(MasterTableSongs::GetInfo(1) != nullptr, hasLocalFile);
    }
}

// A run without the network takes the local file as it is, even when a newer one is published,
// and asks nothing; without a local file its box restarts.
TEST_F(MasterDataLoaderTest, AnOfflineRunLoadsTheLocalFileWithoutAsking) {
    Publish("master_data_hash.txt", {"master_data_dev.bytes\t" + Md5::OfText(newDatabase) + "\n"});
    Publish("master_data_dev.bytes", {newDatabase});
    OfflineMode::active = true;
    for (const bool hasLocalFile : {true, false}) {
        SCOPED_TRACE(hasLocalFile ? "local file" : "none");
        boxes = 0;
        MasterDataLoader::IsLoaded = false;
        MasterTableSongs::Clear();
        fs::remove(LocalFile());
        if (hasLocalFile) WriteFile("data/master_data_dev.bytes", oldDatabase);
        Synchronise();
        EXPECT_EQ(Requests("master_data_hash.txt") + Requests("master_data_dev.bytes"), 0);
        EXPECT_EQ(MasterDataLoader::IsLoaded, hasLocalFile);
        EXPECT_EQ(MasterTableSongs::GetInfo(1) != nullptr, hasLocalFile) << "the old file's song";
        EXPECT_EQ(boxes, hasLocalFile ? 0 : 1);
        EXPECT_EQ(static_cast<bool>(MessageBoxPopup::onClickYes), !hasLocalFile);
    }
    OfflineMode::active = false;
}

// Without the resource there is no address to ask. The run then ends before the local file is
// read, so the tables stay unloaded although a good database is there.
TEST_F(MasterDataLoaderTest, NoSettingsResourceLoadsNothingAndAsksNothing) {
    fs::remove(folder / "resources" / "AssetbundleSettings.json");
    WriteFile("data/master_data_dev.bytes", oldDatabase);
    Synchronise();
    EXPECT_EQ(Requests("master_data_hash.txt"), 0);
    EXPECT_EQ(boxes, 0);
    EXPECT_FALSE(MasterDataLoader::IsLoaded);
}

// Its digest may be the listed one, so it would be used as it is at every start: it goes, and the
// box's confirmation restarts into a start that fetches the database afresh.
TEST_F(MasterDataLoaderTest, ALocalFileThatIsNoDatabaseIsDeletedAndTheBoxRestarts) {
    Publish("master_data_hash.txt", {"master_data_dev.bytes\t" + Md5::OfText("not a database") + "\n"});
    WriteFile("data/master_data_dev.bytes", "not a database");
    Synchronise();
    EXPECT_EQ(Requests("master_data_dev.bytes"), 0);
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(MessageBoxPopup::message, CommonExtension::ToLocalizedText("MASTERDATA_DAMAGED"));
    EXPECT_TRUE(MessageBoxPopup::onClickYes);
    EXPECT_FALSE(MasterDataLoader::IsLoaded);
    EXPECT_FALSE(fs::exists(LocalFile()));
}

// Two starts at once would write one file twice over: the second is refused while the first runs.
TEST_F(MasterDataLoaderTest, ASecondStartWhileRunningFetchesNothingMore) {
    Publish("master_data_hash.txt", {"master_data_dev.bytes\t" + Md5::OfText(newDatabase) + "\n"});
    Publish("master_data_dev.bytes", {newDatabase});
    auto& loader = SceneObject::Create("MasterDataLoader").AddComponent<MasterDataLoader>();
    loader.Initialize("dev");
    // Called before any frame has run, while the first start is still under way. A count of 1 for
    // both files shows that it started nothing.
    loader.Initialize("dev");
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (loader.IsRunning() && std::chrono::steady_clock::now() < deadline) {
        Engine::RunFrame();
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(MasterDataLoader::IsLoaded);
    EXPECT_EQ(Requests("master_data_hash.txt"), 1);
    EXPECT_EQ(Requests("master_data_dev.bytes"), 1);
}

// Tests the parser by itself, without server or loader. It does not judge digests: four digits, or
// none, are handed out as they stand.
TEST(MasterDataHashListTest, LinesAndFields) {
    struct Case {
        const char* body;
        const char* name;
        std::optional<std::string> digest;
        std::size_t warnings;
    };
    // A line without TAB and a repeated name give one warning each; blank lines, also with CR LF,
    // give none. Names are compared with their case, so A.bytes does not answer for a.bytes.
    const Case cases[] = {
        {"a.bytes\t0123\n", "a.bytes", "0123", 0},
        {"a.bytes\t0123", "a.bytes", "0123", 0},  // no line end after the last line
        {"a.bytes\t0123\r\nb.bytes\t4567\r\n", "b.bytes", "4567", 0},
        {"a.bytes\t0123\tignored\n", "a.bytes", "0123", 0},
        {"a.bytes\n", "a.bytes", std::nullopt, 1},
        {"a.bytes\t\n", "a.bytes", "", 0},  // two fields, the second empty: never equal to a digest
        {"a.bytes\t0123\na.bytes\t4567\n", "a.bytes", "0123", 1},
        {"\n\r\n\n", "a.bytes", std::nullopt, 0},
        {"A.bytes\t0123\n", "a.bytes", std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const auto list = MasterDataHashList::Parse(c.body);
        // An empty digest and no entry are different results here: the first is a string of length
        // zero, the second no value.
        EXPECT_EQ(list.Find(c.name), c.digest);
        EXPECT_EQ(list.Warnings().size(), c.warnings);
    }
}

}  // namespace
