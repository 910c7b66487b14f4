// The published folder served by nginx with deploy/nginx/songs.conf, as a family's server would:
// the headers a download relies on, and the real binary fetching its bundles and master data from
// it (the protocol still from the development server), resuming a download cut halfway with a Range
// request that nginx answers with 206, then playing the song. Skipped where nginx is not installed.
#include "DevServerProcess.h"
#include "NginxProcess.h"
#include "SongsProcess.h"
#include "SongsSession.h"

#include "support/TempFolder.h"

#include <httplib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {
const fs::path publish = fs::path(SONGS_BINARY_DIR) / "publish";
// One song under two names: its card in the scene goes by the title, its bundle, log lines and
// player clip by the file name.
const std::string song = "Wheels on the Bus";
const std::string songFile = "wheels_bus";

std::string Card(const std::string& title) { return "Canvas/Scroll View/Content/" + title; }

// One access log line, in the field order of the log_format in NginxProcess.cpp. `bytes` counts
// the body without headers, so it compares directly with a file size.
struct LoggedRequest {
    std::string method, path, status, range;
    long long bytes = 0;
};

std::vector<LoggedRequest> ReadAccessLog(const fs::path& log) {
    std::vector<LoggedRequest> requests;
    std::istringstream lines(ReadAll(log));
    for (std::string line; std::getline(lines, line);) {
        // Fields are split at white space, so a path containing a space would shift the ones after
        // it.
        std::istringstream fields(line);
        LoggedRequest request;
        fields >> request.method >> request.path >> request.status;
        // The Range header's value ("bytes=N-") has no spaces; "-" when there was none.
        fields >> request.range >> request.bytes;
        requests.push_back(request);
    }
    return requests;
}

// GTEST_SKIP returns from this function only; each caller has to test IsSkipped() and return
// itself.
void SkipWithoutNginx() {
    if (!NginxProcess::Binary()) GTEST_SKIP() << "no nginx installed (scripts/setup installs it)";
}
}  // namespace

TEST(NginxServingTest, ServesThePublishedFilesWithTheirTypesEtagsRangesAndCaching) {
    SkipWithoutNginx();
    if (IsSkipped()) return;
    ASSERT_TRUE(fs::is_directory(publish)) << "build the sample_catalogue target first";
    // Declared before nginx and so destroyed after it: the server has stopped by the time the
    // folder object goes.
    TempFolder folder;
    NginxProcess nginx(folder / "nginx", publish);
    ASSERT_TRUE(nginx.IsRunning()) << nginx.StartError();
    httplib::Client client("127.0.0.1", nginx.Port());

    struct Case {
        std::string path;
        int status;
        std::string type;
    };
    // For the 404 rows only the status is compared, so their type stays empty.
    const std::vector<Case> cases{
        {"/bundles/Linux/Linux", 200, "application/octet-stream"},
        {"/bundles/Linux/" + songFile, 200, "application/octet-stream"},
        // Published by songs-pack like the bundles: a web server of its own user must read them too.
        {"/masterdata/master_data_dev.bytes", 200, "application/octet-stream"},
        {"/masterdata/master_data_hash.txt", 200, "text/plain"},
        {"/bundles/Linux/no_such_song", 404, ""},
        {"/", 404, ""},
    };
    for (const Case& c : cases) {
        const auto answer = client.Get(c.path);
        ASSERT_TRUE(answer) << c.path;
        EXPECT_EQ(answer->status, c.status) << c.path << "\n" << nginx.ErrorLog();
        if (c.status != 200) continue;
        EXPECT_EQ(answer->get_header_value("Content-Type"), c.type) << c.path;
        EXPECT_FALSE(answer->get_header_value("ETag").empty()) << c.path;
        EXPECT_EQ(answer->get_header_value("Cache-Control"), "public, no-cache") << c.path;
        EXPECT_EQ(answer->get_header_value("Accept-Ranges"), "bytes") << c.path;
        // substr(1) drops the leading slash; joined with an absolute path, `publish` would be
        // discarded.
        EXPECT_EQ(answer->body.size(), fs::file_size(publish / c.path.substr(1))) << c.path;
    }

    const std::string bundle = "/bundles/Linux/" + songFile;
    const std::string whole = ReadAll(publish / bundle.substr(1));
    const auto first = client.Get(bundle);
    ASSERT_TRUE(first);
    const std::string etag = first->get_header_value("ETag");
    // If-Range makes the range conditional: with a matching ETag the rest comes as 206, while a
    // changed file would come whole with 200. The bundle must be longer than 1000 bytes.
    const auto rest = client.Get(bundle, {{"Range", "bytes=1000-"}, {"If-Range", etag}});
    ASSERT_TRUE(rest);
    EXPECT_EQ(rest->status, 206);
    // The end of a Content-Range is inclusive, hence size - 1: a file of 5000 bytes gives "bytes
    // 1000-4999/5000".
    EXPECT_EQ(rest->get_header_value("Content-Range"),
              "bytes 1000-" + std::to_string(whole.size() - 1) + "/" + std::to_string(whole.size()));
    EXPECT_TRUE(rest->body == whole.substr(1000)) << "the rest of the file, byte for byte";
    const auto unchanged = client.Get(bundle, {{"If-None-Match", etag}});
    ASSERT_TRUE(unchanged);
    EXPECT_EQ(unchanged->status, 304) << "an unchanged file is not sent again";
    const auto posted = client.Post(bundle, "x", "text/plain");
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->status, 403) << "the folder is read-only";
}

// Holds the app, the development server and nginx for a download across two app runs. SetUp brings
// up the servers and redirects the content addresses; the test then calls Start once for each run,
// while nginx and its log carry on in between.
class NginxDownloadTest : public ::testing::Test {
protected:
    // The map gives the song's own address 150k bytes a second and others 0, which nginx takes as
    // no limit. The redirect comes last because it needs the addresses of both running servers.
    void SetUp() override {
        SkipWithoutNginx();
        if (IsSkipped()) return;
        ASSERT_TRUE(server.IsRunning()) << server.StartError();
        // The song's bundle comes slowly, so the first run can be ended in the middle of it.
        nginx.emplace(process.DataDir() / "nginx", publish,
                      "map $uri $songs_rate { ~/" + songFile + "$ 150k; default 0; }\nlimit_rate $songs_rate;");
        ASSERT_TRUE(nginx->IsRunning()) << nginx->StartError();
        PointContentAtNginx();
    }

    // The bundle and master-data addresses move from the development server to nginx.
    void PointContentAtNginx() {
        const fs::path settings = server.Resources() / "AssetbundleSettings.json";
        const std::string text = ReadAll(settings);
        const std::regex content(std::regex_replace(server.Address(), std::regex(R"(\.)"), R"(\.)") +
                                 "/(bundles|masterdata)");
        const std::string moved = std::regex_replace(text, content, nginx->Address() + "/$1");
        ASSERT_NE(moved, text) << "no content address in " << settings;
        std::ofstream(settings, std::ios::binary | std::ios::trunc) << moved;
    }

    // Both runs use the same "app" data folder, so the second finds what the first stored. emplace
    // destroys an earlier session before it launches the new one. A failed ASSERT leaves only this
    // function, so the test checks HasFailure() after each call.
    void Start() {
        session.emplace(server.AppArgs(process.DataDir() / "app", {"--fixed-step"}), process.DataDir() / "songs.err");
        ASSERT_TRUE(session->IsRunning());
        // A machine with only loopback would report no network and the start-up would stop at a
        // message box.
        Ok({{"cmd", "device"}, {"reachability", "local"}});
        Ok({{"cmd", "waitState"}, {"path", "IntroCanvas/Loading/LoadingBar"}, {"kind", "Image"},
            {"member", "fillAmount"}, {"value", 1.0}, {"seconds", 30}});
        Ok({{"cmd", "waitActive"}, {"path", "IntroCanvas/TaptoStart"}, {"limit", 600}});
        Ok({{"cmd", "click"}, {"path", "IntroCanvas/TaptoStart"}});
        Ok({{"cmd", "waitActive"}, {"path", Card(song)}, {"limit", 600}});
    }

    Json Ok(const Json& command) { return ExpectOk(*session, command); }

    // The share still to download: 1 when nothing is stored, 0 when complete, -1 when the state
    // carries no `fill`. No member is named in the command, so it asks for the state as it is.
    double Fill() {
        return Ok({{"cmd", "waitState"}, {"path", Card(song)}, {"kind", "VideoThumbnail"}, {"seconds", 1}})["state"]
            .value("fill", -1.0);
    }

    // Runs frames on the wall clock until the song's overlay is down to `fill` (0: downloaded).
    void DownloadUntil(double fill) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(40);
        // Frames alone would run ahead of the transfer, which takes real time; the short sleep
        // lets data arrive. A failed command also ends the loop, so it is not repeated for 40 s.
        while (Fill() > fill && std::chrono::steady_clock::now() < giveUp && !HasFailure()) {
            Ok({{"cmd", "frames"}, {"count", 3}});
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Turns running out of time into a failure.
        EXPECT_LE(Fill(), fill);
    }

    // In log order, which is the order the requests ended: the test relies on the cut one being
    // first and the resumed one second.
    std::vector<LoggedRequest> SongRequests() {
        std::vector<LoggedRequest> requests;
        for (const LoggedRequest& request : ReadAccessLog(nginx->AccessLog()))
            if (request.method == "GET" && request.path == "/bundles/Linux/" + songFile) requests.push_back(request);
        return requests;
    }

    // Declaration order matters: `server` takes its folder from `process`, and destruction runs
    // backwards, ending the app first, then nginx, then the development server.
    SongsProcess process;
    DevServerProcess server{process.DataDir() / "server"};
    std::optional<NginxProcess> nginx;
    std::optional<SongsSession> session;
};

TEST_F(NginxDownloadTest, ADownloadCutHalfwayResumesWithARangeAnsweredWith206AndTheSongPlays) {
    Start();
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(Fill(), 1.0) << "the song is not stored yet";
    Ok({{"cmd", "click"}, {"path", Card(song)}});
    // Stops once at most 60% is left, which keeps the cut well away from both ends of the file.
    DownloadUntil(0.6);
    ASSERT_GT(Fill(), 0.0) << "the download was over before it could be cut";
    EXPECT_EQ(session->Quit(), 0) << session->StandardError();

    const auto cut = SongRequests();
    ASSERT_EQ(cut.size(), 1u) << ReadAll(nginx->AccessLog());
    EXPECT_EQ(cut[0].range, "-");
    const long long whole = static_cast<long long>(fs::file_size(publish / "bundles" / "Linux" / songFile));
    // nginx counts what it sent, which can be more than the app had received when it quit. The
    // resume offset is therefore checked against the whole size further down, not against this
    // number.
    EXPECT_LT(cut[0].bytes, whole) << "the first run ended before the whole file was sent";
    for (const LoggedRequest& request : ReadAccessLog(nginx->AccessLog()))
        if (request.path.starts_with("/masterdata/")) {
            EXPECT_EQ(request.status, "200") << request.path;
        }

    Start();
    ASSERT_FALSE(HasFailure());
    Ok({{"cmd", "click"}, {"path", Card(song)}});
    DownloadUntil(0.0);
    const auto requests = SongRequests();
    // nginx kept running, so its log still holds the cut request at index 0.
    ASSERT_EQ(requests.size(), 2u) << ReadAll(nginx->AccessLog());
    const LoggedRequest& resumed = requests[1];
    EXPECT_EQ(resumed.status, "206");
    std::smatch from;
    // Only an open-ended range matches, with the offset as its one group; "-", a request without a
    // range, fails here.
    ASSERT_TRUE(std::regex_match(resumed.range, from, std::regex(R"(bytes=(\d+)-)"))) << "asked for " << resumed.range;
    EXPECT_GT(std::stoll(from[1].str()), 0);
    // For a file of 1000000 bytes resumed at 400000, nginx must have sent 600000. A smaller sum
    // means a part is missing, a larger one that bytes were sent beyond the rest.
    EXPECT_EQ(std::stoll(from[1].str()) + resumed.bytes, whole) << "the rest, and only the rest, was sent";

    // The same tap that started the download now plays the song, because it is stored.
    Ok({{"cmd", "click"}, {"path", Card(song)}});
    Ok({{"cmd", "waitState"}, {"path", "PlayerCanvas/Video"}, {"kind", "VideoPlayer"}, {"member", "isPlaying"},
        {"value", true}, {"seconds", 30}});
    EXPECT_EQ(Ok({{"cmd", "waitState"}, {"path", "PlayerCanvas/Video"}, {"kind", "VideoPlayer"}, {"seconds", 1}})["state"]
                  .value("clip", ""),
              songFile);
}
