// The real binary under automation through start-ups that used to wait for good: a family server
// on 127.0.0.1 that answers as each case needs, and the sample's published bundles and master data
// served from a copy that each case changes. Every case ends with the master data loaded and the
// login finished, after at most one box and one restart.
#include "SongsProcess.h"

#include "engine/storage/Md5.h"
#include "support/ProtocolServer.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <functional>
#include <mutex>
#include <thread>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace {
const fs::path built = SONGS_BINARY_DIR;
constexpr const char* databaseName = "master_data_alpha.bytes";  // the good version check names "alpha"
const std::string unreachable = "We could not reach the server.\nPlease check the network and try again.";
const std::string keptOld =
    "The new song list from the server could not be opened.\nThe songs on this device stay as they were. Press OK to "
    "start again.";

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string Md5Of(const fs::path& path) { return Md5::OfFile(path).ValueOr("missing"); }

std::string WaitBox(const std::string& text) {
    return nlohmann::json{{"cmd", "waitState"}, {"path", "MessagePopup/Panel/MessageText"}, {"kind", "Text"},
                          {"member", "text"},   {"value", text},                          {"seconds", 30}}
        .dump();
}
const std::string confirmBox = R"({"cmd":"click","path":"MessagePopup/Panel/OneButtonGroup/YesButton"})";
const std::string waitLoaded = R"({"cmd":"waitState","kind":"MasterDataLoader","member":"IsLoaded","value":true,"seconds":30})";
const std::string waitLogin = R"({"cmd":"waitState","kind":"AppManager","member":"loginFinish","value":true,"seconds":30})";
const std::string restarted = R"({"cmd":"waitScene","name":"AppManagerScene","limit":60})";

// The published files; a hook may answer a request instead (by the file's name and how often it
// was asked for before).
class FileServer {
public:
    using Hook = std::function<bool(const std::string& name, int before, httplib::Response& response)>;

    FileServer(fs::path folder, Hook answer) : root(std::move(folder)), hook(std::move(answer)) {
        server.Http().Get(R"(/(.*))", [this](const httplib::Request& request, httplib::Response& response) {
            const std::string path = request.matches[1];
            const std::string name = fs::path(path).filename().string();
            int before = 0;
            {
                std::lock_guard lock(mutex);
                before = counts[name]++;
            }
            if (hook && hook(name, before, response)) return;
            const fs::path file = root / path;
            if (path.find("..") != std::string::npos || !fs::is_regular_file(file)) {
                response.status = 404;
                return;
            }
            response.set_content(ReadText(file), "application/octet-stream");
        });
        server.Start();
    }
    std::string Url(const std::string& path) const { return server.Url(path); }

private:
    fs::path root;
    Hook hook;
    std::mutex mutex;
    std::map<std::string, int> counts;
    TestServer server;
};

struct Case {
    const char* name;
    std::function<void(const fs::path& publish, const fs::path& data)> prepare;
    FileServer::Hook files;
    std::map<int, ProtocolServer::Reply> firstAnswers;  // replies to the first request of a type
    std::vector<std::string> script;                     // before the checks every case shares
    bool localFileKept = false;                          // the local database is the one the case put there
};

// Two songs share one key: the file is whole and matches its digest, but does not load.
void DamageDatabase(const fs::path& file) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "INSERT INTO songs SELECT * FROM songs LIMIT 1;", nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
}

void ListDigest(const fs::path& publish, const std::string& digest) {
    WriteText(publish / "masterdata" / "master_data_hash.txt", std::string(databaseName) + "\t" + digest + "\n");
}

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}
}  // namespace

// Every case: the master data ends loaded and the login finished; the local database is the
// published one, or the good one the device had.
TEST(StuckStartTest, EachStartThatUsedToWaitForGoodReachesTheCatalogue) {
    if (!fs::is_directory(built / "publish") || !fs::is_directory(built / "resources-generated"))
        GTEST_SKIP() << "no sample catalogue: build the sample_catalogue target first";
    const fs::path goodDatabase = built / "publish" / "masterdata" / databaseName;
    const std::string goodMd5 = Md5Of(goodDatabase);

    const Case cases[] = {
        {"an upper-case digest on a fresh install",
         [&](const fs::path& publish, const fs::path&) { ListDigest(publish, Upper(goodMd5)); },
         nullptr,
         {},
         {waitLoaded}},
        {"a wrong digest on a fresh install restarts, and the next start fetches again",
         nullptr,
         [&](const std::string& name, int before, httplib::Response& response) {
             if (name != "master_data_hash.txt" || before > 0) return false;
             response.set_content(std::string(databaseName) + "\t" + std::string(32, 'e') + "\n", "text/plain");
             return true;
         },
         {},
         {WaitBox(unreachable), confirmBox, restarted}},
        {"an account failure, then a master-data failure: the restart is kept",
         [](const fs::path&, const fs::path& data) { fs::copy_file(built / "publish" / "masterdata" / databaseName, data / databaseName); },
         [](const std::string& name, int before, httplib::Response& response) {
             if (name != "master_data_hash.txt" || before > 0) return false;
             // Later than the account's answer, so its box comes second.
             std::this_thread::sleep_for(std::chrono::seconds(2));
             response.status = 404;
             return true;
         },
         {{ProtocolMessages::AccountReq, {500, "server error"}}},
         {WaitBox(unreachable),
          R"({"cmd":"waitState","kind":"MasterDataLoader","member":"running","value":true,"seconds":30})",
          R"({"cmd":"waitState","kind":"MasterDataLoader","member":"running","value":false,"seconds":30})",
          R"({"cmd":"frames","count":5})", WaitBox(unreachable), confirmBox, restarted},
         true},
        {"a published database that does not load keeps the good one",
         [](const fs::path& publish, const fs::path& data) {
             fs::copy_file(built / "publish" / "masterdata" / databaseName, data / databaseName);
             DamageDatabase(publish / "masterdata" / databaseName);
             ListDigest(publish, Md5Of(publish / "masterdata" / databaseName));
         },
         nullptr,
         {},
         {WaitBox(keptOld), confirmBox, restarted},
         true},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SongsProcess process;
        const fs::path publish = process.DataDir() / "publish";
        const fs::path data = process.DataDir() / "data";
        fs::create_directories(data);
        fs::create_directories(publish / "masterdata");
        fs::copy(built / "publish" / "masterdata", publish / "masterdata", fs::copy_options::recursive);
        fs::create_directories(publish / "bundles");
        fs::create_directory_symlink(built / "publish" / "bundles" / "Linux", publish / "bundles" / "Linux");
        if (c.prepare) c.prepare(publish, data);
        if (HasFatalFailure()) return;
        FileServer files(publish, c.files);

        // The family server answers each listed type badly the first time, well after that.
        // An English account, so the boxes read as the texts above.
        auto good = ProtocolServer::GoodAnswers();
        good[ProtocolMessages::AccountReq].body =
            R"({"msgType":1206,"errCode":0,"account":{"accId":"acc-1","currProf":"Mina","sysLang":10,"useCellular":0}})";
        ProtocolServer family(good);
        for (const auto& [type, reply] : c.firstAnswers) family.Answer(type, reply);

        const fs::path resources = process.DataDir() / "resources";
        fs::copy(built / "resources-generated", resources, fs::copy_options::recursive);
        const std::string address = files.Url("");
        WriteText(resources / "AssetbundleSettings.json",
                  std::regex_replace(ReadText(resources / "AssetbundleSettings.json"),
                                     std::regex(R"(http://127\.0\.0\.1:9000)"), address));

        std::vector<std::string> script = c.script;
        script.insert(script.end(), {waitLoaded, waitLogin, R"({"cmd":"quit"})"});
        std::thread healer;
        if (!c.firstAnswers.empty())
            healer = std::thread([&family, &c, &good] {
                // Once every listed type has been asked once, the server answers well again.
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                while (std::chrono::steady_clock::now() < deadline) {
                    bool all = true;
                    for (const auto& entry : c.firstAnswers) all = all && family.Count(entry.first) > 0;
                    if (all) break;
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
                for (const auto& entry : c.firstAnswers) family.Answer(entry.first, good[entry.first]);
            });
        const auto result = process.Run({"--automation", "--headless", "--data-dir", data.string(), "--resources",
                                         resources.string(), "--server", family.Urls().at("dev"), "--launch-message",
                                         "Launcher?demo"},
                                        script, 120);
        if (healer.joinable()) healer.join();

        ASSERT_EQ(result.exitCode, 0) << result.standardError;
        ASSERT_EQ(result.answers.size(), script.size()) << result.standardError;
        for (std::size_t i = 0; i < script.size(); ++i)
            EXPECT_EQ(result.answers[i]["ok"], true) << script[i] << "\n" << result.answers[i].dump();
        EXPECT_EQ(Md5Of(data / databaseName), c.localFileKept ? Md5Of(goodDatabase) : goodMd5);
        for (const auto& entry : fs::directory_iterator(data))
            EXPECT_EQ(entry.path().filename().string().find(".download"), std::string::npos) << entry.path();
    }
}

