// The real binary with no network: a start-up with the server, two songs stored; then the server
// is gone and the device reports no network, the failure box offers the stored songs, the
// catalogue shows exactly those two, one plays, and a heart given there reaches the server at the
// next start with the network; the retry button and the network's return lead back to the normal
// start-up. The boxes and the offline catalogue are photographed in English
// and in Korean (build folder, "screenshots").
#include "DevServerProcess.h"
#include "SongsProcess.h"
#include "SongsSession.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <thread>

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {
const std::string row = "Canvas/Scroll View/Content";
const std::string savedSongsButton = "MessagePopup/Panel/OneButtonGroup/SavedSongsButton";
const std::string video = "PlayerCanvas/Video";
const std::string firstSong = "Wheels on the Bus";
const std::string secondSong = "Row Row Row Your Boat";
constexpr int secondSongMid = 104;

std::string Card(const std::string& title) { return row + "/" + title; }

void CollectThumbnails(const Json& objects, std::set<std::string>& into) {
    for (const auto& object : objects) {
        for (const auto& component : object["components"])
            if (component["kind"] == "VideoThumbnail" && object.value("active", false))
                into.insert(component.value("fileName", std::string()));
        if (object.contains("children")) CollectThumbnails(object["children"], into);
    }
}

fs::path Screenshot(const std::string& name) {
    const fs::path folder = fs::path(SONGS_BINARY_DIR) / "screenshots";
    fs::create_directories(folder);
    return folder / name;
}

class OfflineSongsTest : public ::testing::Test {
protected:
    void StartServer() {
        server.emplace(process.DataDir() / "server");
        ASSERT_TRUE(server->IsRunning()) << server->StartError();
        address = server->Address();
        resources = server->Resources();
    }

    void StartApp(const char* reachability) {
        app.reset();
        app.emplace(std::vector<std::string>{"--automation", "--headless", "--fixed-step", "--data-dir",
                                             (process.DataDir() / "app").string(), "--resources", resources.string(),
                                             "--server", address, "--launch-message", "Launcher?demo"},
                    process.DataDir() / "songs.err");
        ASSERT_TRUE(app->IsRunning());
        Ok({{"cmd", "device"}, {"reachability", reachability}});
    }

    // After a first failure the rest of the walk is not tried: its errors would only repeat it.
    Json Ok(const Json& command) {
        if (HasFailure()) return Json{{"ok", false}};
        Json answer = app->Send(command);
        EXPECT_EQ(answer.value("ok", false), true) << command.dump() << " -> " << answer.dump().substr(0, 2000) << "\n"
                                                   << app->StandardError().substr(0, 4000);
        return answer;
    }
    Json WaitFor(const std::string& path, const std::string& kind, const std::string& member, const Json& value) {
        Json command{{"cmd", "waitState"}, {"kind", kind}, {"member", member}, {"value", value}, {"seconds", 60}};
        if (!path.empty()) command["path"] = path;
        return Ok(command)["state"];
    }
    void WaitActive(const std::string& path) { Ok({{"cmd", "waitActive"}, {"path", path}, {"limit", 600}}); }
    void Click(const std::string& path) { Ok({{"cmd", "click"}, {"path", path}}); }
    void Shoot(const std::string& name) { Ok({{"cmd", "screenshot"}, {"file", Screenshot(name).string()}}); }

    // The start-up's steps wait on the wall clock (the server answers in real time), the frames
    // after them count. Only the first intro of a process waits for the tap to start.
    void ReachCatalogue(bool firstIntro = true) {
        WaitFor("", "AppManager", "loginFinish", true);
        WaitFor("", "MasterDataLoader", "IsLoaded", true);
        if (firstIntro) {
            WaitFor("IntroCanvas/Loading/LoadingBar", "Image", "fillAmount", 1.0);
            WaitActive("IntroCanvas/TaptoStart");
            Click("IntroCanvas/TaptoStart");
        }
        Ok({{"cmd", "waitScene"}, {"name", "Rud_Udi_Songs"}, {"limit", 600}});
        WaitFor(Card(firstSong), "VideoThumbnail", "fileName", "wheels_bus");
    }

    std::set<std::string> ShownSongs() {
        std::set<std::string> shown;
        const Json tree = Ok({{"cmd", "tree"}});
        for (const auto& scene : tree["scenes"]) CollectThumbnails(scene["objects"], shown);
        return shown;
    }

    // An online start that stores both songs (each tap on a song not stored downloads it).
    void StoreTwoSongs() {
        StartApp("local");
        ReachCatalogue();
        for (const std::string& title : {firstSong, secondSong}) {
            Click(Card(title));
            WaitFor(Card(title), "VideoThumbnail", "fill", 0);
        }
        EXPECT_EQ(app->Quit(), 0);
    }

    // The server gone and no network: the box offers the stored songs, whose catalogue opens.
    void OpenOfflineCatalogue(const std::string& language) {
        server.reset();
        StartApp("none");
        WaitFor("MessagePopup", "MessageBoxPopup", "offersSavedSongs", true);
        WaitActive(savedSongsButton);
        Shoot("offline-box-" + language + ".png");
        Click(savedSongsButton);
        ReachCatalogue();
        WaitActive("Canvas/OfflineRetryButton");
        Shoot("offline-catalogue-" + language + ".png");
    }

    SongsProcess process;
    std::optional<DevServerProcess> server;
    std::optional<SongsSession> app;
    std::string address;
    fs::path resources;
};

TEST_F(OfflineSongsTest, StoredSongsPlayWithoutTheNetworkAndAHeartGivenThenReachesTheServerLater) {
    StartServer();
    if (HasFailure()) return;
    StoreTwoSongs();
    if (HasFailure()) return;

    OpenOfflineCatalogue("en");
    if (HasFailure()) return;
    EXPECT_EQ(ShownSongs(), (std::set<std::string>{"wheels_bus", "five_ducks"}));
    Click(Card(firstSong));
    WaitFor(video, "VideoPlayer", "clip", "wheels_bus");
    WaitFor(video, "VideoPlayer", "isPlaying", true);
    Ok({{"cmd", "frames"}, {"count", 150}});  // past the fade-in, which takes no taps
    Click("PlayerCanvas/VideoTouch");
    Ok({{"cmd", "frames"}, {"count", 30}});
    Click("PlayerCanvas/Controls/AboveTap/BackButton");
    WaitFor("PlayerCanvas/Video", "VideoPlayer", "isPlaying", false);
    WaitActive(Card(secondSong) + "/Heart");
    Click(Card(secondSong) + "/Heart");
    Ok({{"cmd", "frames"}, {"count", 2}});
    EXPECT_EQ(app->Quit(), 0);
    if (HasFailure()) return;

    // The server back (its accounts file kept) and the network too: the heart is sent after login.
    StartServer();
    if (HasFailure()) return;
    ASSERT_EQ(server->Query("SELECT songs_mid FROM favorite WHERE acc_id = 'demo'"), "");
    StartApp("local");
    WaitFor("", "AppManager", "loginFinish", true);
    std::string stored;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (stored.empty() && std::chrono::steady_clock::now() < deadline) {
        Ok({{"cmd", "frames"}, {"count", 10}});
        stored = server->Query("SELECT songs_mid FROM favorite WHERE acc_id = 'demo'");
        if (stored.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(stored, std::to_string(secondSongMid));
    EXPECT_EQ(app->Quit(), 0);
    if (HasFailure()) return;

    // In Korean: the account's language is remembered at an online start and kept offline.
    server->Query("UPDATE account SET sys_lang = 23 WHERE acc_id = 'demo'");
    StartApp("local");
    WaitFor("", "AppManager", "loginFinish", true);
    EXPECT_EQ(app->Quit(), 0);
    OpenOfflineCatalogue("ko");
    EXPECT_EQ(ShownSongs(), (std::set<std::string>{"wheels_bus", "five_ducks"}));
    WaitFor("", "AppManager", "offline", true);

    // The way back, asked for and by the network's return: each time the normal start-up runs
    // (the server is still gone, so its box offers the stored songs again).
    Click("Canvas/OfflineRetryButton");
    WaitFor("", "AppManager", "offline", false);
    WaitFor("MessagePopup", "MessageBoxPopup", "offersSavedSongs", true);
    WaitActive(savedSongsButton);
    Click(savedSongsButton);
    ReachCatalogue(false);
    WaitFor("", "AppManager", "offline", true);
    Ok({{"cmd", "device"}, {"reachability", "local"}});
    WaitFor("", "AppManager", "offline", false);
    WaitFor("MessagePopup", "MessageBoxPopup", "offersSavedSongs", true);
    EXPECT_EQ(app->Quit(), 0);
}
}  // namespace
