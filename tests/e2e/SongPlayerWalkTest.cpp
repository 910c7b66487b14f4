// A child's walk through the real binary against the development server, one command at a time:
// the intro plays its clip, the tap to start opens the catalogue, a tap on a song that is not stored
// downloads it under a shrinking overlay, the next tap plays it fading in, the controls show and
// hide, the seek bar seeks, back returns to the catalogue, and with autoplay on the next visible
// song follows at the end of a clip. Screenshots go to e2e-screenshots in the build folder.
#include "DevServerProcess.h"
#include "SongsProcess.h"
#include "SongsSession.h"

#include "engine/platform/ImageLoader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <set>
#include <thread>

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {
const std::string introVideo = "IntroCanvas/IntroVideo";
const std::string video = "PlayerCanvas/Video";
const std::string controls = "PlayerCanvas/Controls";
const std::string seekBar = "PlayerCanvas/Controls/UnderBar/SeekBar";
const std::string catalogueScene = "Rud_Udi_Songs";
// How fast the server hands out files: each song's bundle takes a second or more, so its overlay
// has many steps to show.
constexpr const char* kibPerSecond = "1024";

std::string Card(const std::string& title) { return "Canvas/Scroll View/Content/" + title; }

const Json* FindObject(const Json& objects, const std::string& path) {
    for (const auto& object : objects) {
        if (object["path"] == path) return &object;
        if (object.contains("children"))
            if (const Json* found = FindObject(object["children"], path)) return found;
    }
    return nullptr;
}

// The component of that kind on the object at `path` in a tree answer; null when there is none.
Json ComponentAt(const Json& tree, const std::string& path, const std::string& kind) {
    for (const auto& scene : tree["scenes"])
        if (const Json* object = FindObject(scene["objects"], path))
            for (const auto& component : (*object)["components"])
                if (component["kind"] == kind) return component;
    return nullptr;
}

// How a screenshot looks in a region: how many different colours a grid of samples finds, and how
// bright it is on average (0 to 255). A black or frozen blank picture has one colour.
struct Look {
    std::size_t colours = 0;
    double brightness = 0;
};

Look LookAt(const fs::path& png, int left, int top, int right, int bottom) {
    auto picture = ImageLoader::Load(png);
    if (!picture) return {};
    const Texture& pixels = *picture.Value();
    std::set<std::uint32_t> colours;
    double sum = 0;
    int samples = 0;
    for (int y = top; y < bottom; y += (bottom - top) / 12)
        for (int x = left; x < right; x += (right - left) / 16) {
            const RenderColor c = pixels.PixelAt(std::min(x, pixels.Width() - 1), std::min(y, pixels.Height() - 1));
            colours.insert(std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b);
            sum += (c.r + c.g + c.b) / 3.0;
            ++samples;
        }
    return {colours.size(), samples ? sum / samples : 0};
}

class SongPlayerWalkTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.IsRunning()) << server.StartError();
        session.emplace(server.AppArgs(process.DataDir() / "app", {"--fixed-step"}), process.DataDir() / "songs.err");
        ASSERT_TRUE(session->IsRunning());
        // A loopback-only machine reports no network, and the start would stop at its box.
        Ok({{"cmd", "device"}, {"reachability", "local"}});
    }

    static fs::path Screenshot(const std::string& name) {
        const fs::path folder = fs::path(SONGS_BINARY_DIR) / "e2e-screenshots";
        fs::create_directories(folder);
        return folder / name;
    }

    Json Ok(const Json& command) { return ExpectOk(*session, command); }

    // Frames paced by the wall clock until the component reports that member value.
    Json WaitFor(const std::string& path, const std::string& kind, const std::string& member, const Json& value,
                 double seconds = 30) {
        Json command{{"cmd", "waitState"}, {"kind", kind}, {"member", member}, {"value", value}, {"seconds", seconds}};
        if (!path.empty()) command["path"] = path;
        return Ok(command)["state"];
    }

    // The component's state right now, no frame run.
    Json StateOf(const std::string& path, const std::string& kind) {
        return Ok({{"cmd", "waitState"}, {"path", path}, {"kind", kind}, {"seconds", 1}})["state"];
    }

    void Frames(int count) { Ok({{"cmd", "frames"}, {"count", count}}); }
    void Click(const std::string& path) { Ok({{"cmd", "click"}, {"path", path}}); }

    // The intro with its clip playing, its loading done and its tap-to-start button shown.
    void ReachTapToStart() {
        WaitFor(introVideo, "VideoPlayer", "isPlaying", true);
        WaitFor("IntroCanvas/Loading/LoadingBar", "Image", "fillAmount", 1.0);
        Ok({{"cmd", "waitActive"}, {"path", "IntroCanvas/TaptoStart"}, {"limit", 60}});
    }

    void ReachCatalogue() {
        ReachTapToStart();
        Click("IntroCanvas/TaptoStart");
        Ok({{"cmd", "waitScene"}, {"name", catalogueScene}, {"limit", 600}});
        Ok({{"cmd", "waitActive"}, {"path", Card("Twinkle Little Star")}, {"limit", 600}});
    }

    // Taps a song that is not stored and follows its overlay until it is gone: the fill before the
    // tap, then each new fill seen.
    std::vector<double> DownloadWatchingTheOverlay(const std::string& title) {
        std::vector<double> fills{StateOf(Card(title), "VideoThumbnail").value("fill", -1.0)};
        Click(Card(title));
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (fills.back() > 0 && std::chrono::steady_clock::now() < giveUp && !HasFailure()) {
            Frames(3);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            const double fill = StateOf(Card(title), "VideoThumbnail").value("fill", -1.0);
            if (fill != fills.back()) fills.push_back(fill);
        }
        return fills;
    }

    // Downloads the song, taps it again and waits until its clip plays.
    void DownloadThenPlay(const std::string& title, const std::string& fileName) {
        DownloadWatchingTheOverlay(title);
        Click(Card(title));
        WaitFor(video, "VideoPlayer", "clip", fileName);
        WaitFor(video, "VideoPlayer", "isPlaying", true);
    }

    // A tap on the picture, then the show or hide slide to its end.
    void TapThePicture() {
        Click("PlayerCanvas/VideoTouch");
        Frames(30);
    }

    double PlayerTime() { return StateOf(video, "VideoPlayer").value("time", -1.0); }
    double ClipSeconds() { return StateOf(video, "VideoPlayer").value("length", -1.0); }

    // Frames paced by the wall clock until the clip has played that far: the clock starts only
    // once the decoder is ahead, which takes real time.
    void PlayUntil(double seconds) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (PlayerTime() < seconds && std::chrono::steady_clock::now() < giveUp && !HasFailure()) {
            Frames(6);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_GE(PlayerTime(), seconds);
    }

    // Lets the decoder catch up with the clock before a picture is taken.
    void SettleThePicture() {
        for (int i = 0; i < 20; ++i) {
            Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    SongsProcess process;
    DevServerProcess server{process.DataDir() / "server", {"--kib-per-second", kibPerSecond}};
    std::optional<SongsSession> session;
};
}  // namespace

TEST_F(SongPlayerWalkTest, TheIntroPlaysItsClipAndTapToStartOpensTheCatalogue) {
    const Json intro = WaitFor(introVideo, "VideoPlayer", "isPlaying", true);
    EXPECT_EQ(intro.value("clip", ""), "IntroVideo");
    EXPECT_EQ(intro["isPrepared"], true);
    SettleThePicture();
    const fs::path shot = Screenshot("walk-intro.png");
    Ok({{"cmd", "screenshot"}, {"file", shot.string()}});
    const Look look = LookAt(shot, 0, 0, 1280, 720);
    EXPECT_GE(look.colours, 8u) << "the intro's picture is missing from " << shot;
    EXPECT_GT(look.brightness, 40) << shot;
    EXPECT_GT(StateOf(introVideo, "VideoImage").value("frameTime", 0.0), 0.0) << "a picture of the clip is shown";

    ReachTapToStart();
    Click("IntroCanvas/TaptoStart");
    Ok({{"cmd", "waitScene"}, {"name", catalogueScene}, {"limit", 600}});
    Ok({{"cmd", "waitActive"}, {"path", Card("Twinkle Little Star")}, {"limit", 600}});
    const Json song = StateOf(Card("Wheels on the Bus"), "VideoThumbnail");
    EXPECT_EQ(song["isDownloaded"], false);
    EXPECT_EQ(song["fill"], 1.0) << "a song that is not stored is covered";
}

TEST_F(SongPlayerWalkTest, ATapDownloadsUnderAShrinkingOverlayAndTheNextTapPlaysFadingIn) {
    ReachCatalogue();
    const std::vector<double> fills = DownloadWatchingTheOverlay("Wheels on the Bus");
    ASSERT_FALSE(HasFailure());
    ASSERT_GE(fills.size(), 4u) << "the overlay went from covered to gone in too few steps";
    EXPECT_EQ(fills.front(), 1.0);
    EXPECT_EQ(fills.back(), 0.0);
    for (std::size_t i = 1; i < fills.size(); ++i) EXPECT_LT(fills[i], fills[i - 1]) << "step " << i;
    EXPECT_EQ(StateOf(video, "VideoPlayer").value("isPlaying", true), false) << "the download alone plays nothing";

    Click(Card("Wheels on the Bus"));
    WaitFor(video, "VideoPlayer", "isPlaying", true);
    EXPECT_EQ(StateOf(video, "VideoPlayer").value("clip", ""), "wheels_bus");
    // Over the first second the picture comes out of black and the sound out of silence, together,
    // each as bright and as loud as the share of that second played.
    struct Sample {
        double time, brightness, volume;
    };
    std::vector<Sample> samples;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    const auto stillFading = [&] { return samples.empty() || samples.back().time < 1.2; };
    while (stillFading() && std::chrono::steady_clock::now() < giveUp && !HasFailure()) {
        samples.push_back({PlayerTime(), StateOf(video, "VideoImage")["color"][0].get<double>(),
                           StateOf(video, "AudioSource")["volume"].get<double>()});
        Frames(6);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::set<double> between;
    for (const Sample& sample : samples) {
        EXPECT_NEAR(sample.brightness, std::min(sample.time, 1.0), 0.05) << "at " << sample.time << " s";
        EXPECT_FLOAT_EQ(sample.volume, sample.brightness) << "at " << sample.time << " s";
        if (sample.brightness > 0.05 && sample.brightness < 0.95) between.insert(sample.brightness);
    }
    EXPECT_GE(between.size(), 4u) << "the fade-in rises in steps over the second";
    ASSERT_FALSE(samples.empty());
    EXPECT_EQ(samples.back().brightness, 1.0);
}

TEST_F(SongPlayerWalkTest, TheControlsShowAndHideTheBarSeeksAndBackReturnsToTheCatalogue) {
    ReachCatalogue();
    DownloadThenPlay("Wheels on the Bus", "wheels_bus");
    PlayUntil(2.0);  // past the fade-in
    EXPECT_EQ(StateOf(controls, "VideoController")["IsUiOn"], false) << "a song starts with its controls hidden";
    TapThePicture();
    EXPECT_EQ(StateOf(controls, "VideoController")["IsUiOn"], true) << "a tap shows them";
    SettleThePicture();
    const fs::path player = Screenshot("walk-player-controls.png");
    Ok({{"cmd", "screenshot"}, {"file", player.string()}});
    const Look picture = LookAt(player, 200, 160, 1080, 560);
    EXPECT_GE(picture.colours, 8u) << "the song's picture is missing from " << player;
    EXPECT_GT(picture.brightness, 40) << player;
    // The play button pauses and plays again, showing what a press would do next.
    const std::string playButton = "PlayerCanvas/Controls/UnderBar/PlayButton";
    EXPECT_EQ(StateOf(playButton, "Image").value("sprite", ""), "Pause");
    Click(playButton);
    EXPECT_EQ(StateOf(video, "VideoPlayer")["isPlaying"], false);
    EXPECT_EQ(StateOf(playButton, "Image").value("sprite", ""), "Play");
    Click(playButton);
    EXPECT_EQ(StateOf(video, "VideoPlayer")["isPlaying"], true);
    EXPECT_EQ(StateOf(playButton, "Image").value("sprite", ""), "Pause");
    TapThePicture();
    EXPECT_EQ(StateOf(controls, "VideoController")["IsUiOn"], false) << "a second tap hides them";

    // The middle of the bar is the middle of the clip.
    TapThePicture();
    const double clipSeconds = ClipSeconds();
    ASSERT_GT(clipSeconds, 4.0);
    const double before = PlayerTime();
    Click(seekBar);
    const double after = PlayerTime();
    EXPECT_LT(before, clipSeconds / 2 - 1);
    EXPECT_NEAR(after, clipSeconds / 2, 0.25);
    EXPECT_EQ(StateOf(video, "VideoPlayer")["isPlaying"], true) << "a seek keeps playing";

    Click("PlayerCanvas/Controls/AboveTap/BackButton");
    Frames(30);
    const Json tree = Ok({{"cmd", "tree"}});
    const Json stopped = ComponentAt(tree, video, "VideoPlayer");
    EXPECT_EQ(stopped["isPlaying"], false);
    EXPECT_EQ(stopped["time"], 0.0);
    EXPECT_EQ(ComponentAt(tree, "PlayerCanvas", "Canvas").value("enabled", true), false);
    EXPECT_EQ(ComponentAt(tree, "Canvas", "Canvas").value("enabled", true), true) << "the catalogue is back";
    EXPECT_EQ(ComponentAt(tree, controls, "VideoController")["IsUiOn"], false);
    const fs::path back = Screenshot("walk-catalogue-after-back.png");
    Ok({{"cmd", "screenshot"}, {"file", back.string()}});
    const Look cards = LookAt(back, 40, 280, 1240, 480);
    EXPECT_GE(cards.colours, 8u) << "the cards are missing from " << back;
    // The song is stored now: its card is uncovered and a tap plays it at once.
    EXPECT_EQ(ComponentAt(tree, Card("Wheels on the Bus") + "/DownloadProgress", "Image")["fillAmount"], 0.0);
    Click(Card("Wheels on the Bus"));
    WaitFor(video, "VideoPlayer", "isPlaying", true, 5);
}

TEST_F(SongPlayerWalkTest, WithAutoplayOnTheNextVisibleSongFollowsAtTheEndOfTheClip) {
    ReachCatalogue();
    DownloadWatchingTheOverlay("Old Farm Song");
    DownloadThenPlay("Twinkle Little Star", "twinkle_star");
    TapThePicture();
    Click("PlayerCanvas/Controls/UnderBar/AutoPlayToggle");
    EXPECT_EQ(StateOf("PlayerCanvas/Controls/UnderBar/AutoPlayToggle", "Toggle")["isOn"], true);

    // Switched on during the song: its end chooses the next visible song, which is stored.
    Ok({{"cmd", "drag"}, {"path", seekBar}, {"dx", 700}, {"dy", 0}, {"frames", 5}});
    EXPECT_GT(PlayerTime(), ClipSeconds() - 2.0);
    WaitFor(video, "VideoPlayer", "clip", "old_farm");
    WaitFor(video, "VideoPlayer", "isPlaying", true);
    // That song started with autoplay on: the one after it is chosen and fetched while it plays.
    EXPECT_EQ(StateOf(video, "VideoSetter")["nextThumbnail"], "wheels_bus");
    WaitFor(Card("Wheels on the Bus"), "VideoThumbnail", "fill", 0.0);

    if (!StateOf(controls, "VideoController")["IsUiOn"].get<bool>()) TapThePicture();
    Ok({{"cmd", "drag"}, {"path", seekBar}, {"dx", 700}, {"dy", 0}, {"frames", 5}});
    WaitFor(video, "VideoPlayer", "clip", "wheels_bus");
    WaitFor(video, "VideoPlayer", "isPlaying", true);
    const Json setter = StateOf(video, "VideoSetter");
    EXPECT_EQ(setter["playing"], "wheels_bus");
    EXPECT_EQ(setter["requests"], 3);
    EXPECT_EQ(StateOf("PlayerCanvas/Controls/UnderBar/AutoPlayToggle", "Toggle")["isOn"], true);
}
