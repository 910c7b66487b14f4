// Playback on the real clock: the binary runs with --wall-clock, so the player follows the sound as
// it does for a person, not the frame clock of the fixed step. The catalogue is made here: two tiny
// songs, the first with a sound that ends a second before its picture, packed with songs-pack and
// served by the development server.
#include "DevServerProcess.h"
#include "SongsProcess.h"
#include "SongsSession.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {
const std::string video = "PlayerCanvas/Video";
const std::string catalogueScene = "Rud_Udi_Songs";
const fs::path built = SONGS_BINARY_DIR;

std::string Card(const std::string& title) { return "Canvas/Scroll View/Content/" + title; }

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

bool Run(const std::string& command) { return std::system(command.c_str()) == 0; }

// A clip of a moving test picture with a tone, its picture and its sound of their own lengths, and a
// thumbnail taken from it.
bool MakeClip(const fs::path& folder, const std::string& name, int pictureSeconds, int soundSeconds) {
    const fs::path clip = folder / "videos" / (name + ".mp4");
    const std::string ffmpeg = std::string(SONGS_FFMPEG) + " -nostdin -y -v error ";
    return Run(ffmpeg + "-f lavfi -i testsrc2=size=160x90:rate=25:duration=" + std::to_string(pictureSeconds) +
               " -f lavfi -i sine=frequency=440:duration=" + std::to_string(soundSeconds) +
               " -c:v libx264 -preset veryfast -pix_fmt yuv420p -g 25 -threads 2 -c:a aac -b:a 32k -movflags +faststart " +
               Quoted(clip)) &&
           Run(ffmpeg + "-i " + Quoted(clip) + " -frames:v 1 -c:v png -f image2 " +
               Quoted(folder / "thumbnails" / (name + ".png")));
}

Json Song(int mid, const std::string& file, const std::string& name, const std::string& date, int seconds) {
    return {{"songs_mid", mid},         {"file_name", file},
            {"name", name},             {"category", "Nursery"},
            {"release_date", date},     {"length", "0:0" + std::to_string(seconds)},
            {"view_count", 100},        {"customize", ""},
            {"video", "videos/" + file + ".mp4"}, {"thumbnail", "thumbnails/" + file + ".png"},
            {"embed", false}};
}

// The sample catalogue's applications and texts with two songs of our own, packed as the
// sample_catalogue target packs its own: master data and built-in resources, the hand-written
// resources and the intro over them, then the bundles. Empty when a step failed.
std::string MakeCatalogue(const fs::path& folder) {
    fs::create_directories(folder / "videos");
    fs::create_directories(folder / "thumbnails");
    if (!MakeClip(folder, "short_sound", 4, 3) || !MakeClip(folder, "plain_song", 2, 2)) return "ffmpeg failed";
    Json catalogue = Json::parse(std::ifstream(built / "catalogue" / "catalogue.json"), nullptr, false);
    if (!catalogue.is_object()) return "no sample catalogue: build the sample_catalogue target first";
    catalogue["songs"] = Json::array({Song(201, "short_sound", "Short Sound", "2025-06-01", 4),
                                      Song(202, "plain_song", "Plain Song", "2025-05-01", 2)});
    std::ofstream(folder / "catalogue.json") << catalogue.dump(2);

    const std::string pack = (built / "tools" / "pack" / "songs-pack").string() + " ";
    const fs::path resources = folder / "resources", publish = folder / "publish";
    const std::string quiet = " > " + Quoted(folder / "pack.log") + " 2>&1";
    if (!Run(pack + "build " + Quoted(folder / "catalogue.json") + " --resources " + Quoted(resources) + " --publish " +
             Quoted(publish / "masterdata") + quiet))
        return "songs-pack build failed";
    fs::copy(fs::path(SONGS_SOURCE_DIR) / "resources", resources,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::create_directories(resources / "Intro");
    fs::copy_file(built / "resources-generated" / "Intro" / "IntroVideo.mp4", resources / "Intro" / "IntroVideo.mp4",
                  fs::copy_options::overwrite_existing);
    if (!Run(pack + "bundles " + Quoted(folder / "catalogue.json") + " --resources " + Quoted(resources) + " --publish " +
             Quoted(publish / "bundles") + quiet))
        return "songs-pack bundles failed";
    return {};
}

class RealTimePlaybackWalkTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string made = MakeCatalogue(catalogue);
        ASSERT_EQ(made, "");
        server.emplace(process.DataDir() / "server", std::vector<std::string>{}, catalogue / "publish",
                       catalogue / "resources");
        ASSERT_TRUE(server->IsRunning()) << server->StartError();
        session.emplace(server->AppArgs(process.DataDir() / "app", {"--wall-clock"}), process.DataDir() / "songs.err");
        ASSERT_TRUE(session->IsRunning());
        // A loopback-only machine reports no network, and the start would stop at its box.
        Ok({{"cmd", "device"}, {"reachability", "local"}});
    }

    Json Ok(const Json& command) { return ExpectOk(*session, command); }

    // Frames on the real clock until the component reports that member value.
    Json WaitFor(const std::string& path, const std::string& kind, const std::string& member, const Json& value,
                 double seconds) {
        return Ok({{"cmd", "waitState"}, {"path", path},   {"kind", kind},
                   {"member", member},   {"value", value}, {"seconds", seconds}})["state"];
    }

    void Click(const std::string& path) { Ok({{"cmd", "click"}, {"path", path}}); }

    void ReachCatalogue() {
        WaitFor("IntroCanvas/Loading/LoadingBar", "Image", "fillAmount", 1.0, 20);
        Ok({{"cmd", "waitActive"}, {"path", "IntroCanvas/TaptoStart"}, {"limit", 600}});
        Click("IntroCanvas/TaptoStart");
        Ok({{"cmd", "waitScene"}, {"name", catalogueScene}, {"limit", 600}});
        Ok({{"cmd", "waitActive"}, {"path", Card("Short Sound")}, {"limit", 600}});
    }

    void Download(const std::string& title) {
        Click(Card(title));
        WaitFor(Card(title), "VideoThumbnail", "fill", 0.0, 10);
    }

    SongsProcess process;
    fs::path catalogue = process.DataDir() / "catalogue";
    std::optional<DevServerProcess> server;
    std::optional<SongsSession> session;
};
}  // namespace

// The sound runs out at 3 s, the picture goes on to 4 s: the clip still plays to its end, and with
// autoplay on the next song follows.
TEST_F(RealTimePlaybackWalkTest, AClipWhoseSoundEndsFirstPlaysToItsEndAndAutoplayMovesOn) {
    ReachCatalogue();
    Download("Plain Song");
    Download("Short Sound");
    Click(Card("Short Sound"));
    WaitFor(video, "VideoPlayer", "clip", "short_sound", 10);
    WaitFor(video, "VideoPlayer", "isPlaying", true, 10);
    Click("PlayerCanvas/VideoTouch");
    Ok({{"cmd", "frames"}, {"count", 30}});  // the controls slide in
    const std::string autoplay = "PlayerCanvas/Controls/UnderBar/AutoPlayToggle";
    Click(autoplay);
    WaitFor(autoplay, "Toggle", "isOn", true, 1);
    ASSERT_FALSE(HasFailure());

    WaitFor(video, "VideoPlayer", "clip", "plain_song", 8);
    if (HasFailure()) {
        const Json stuck = Ok({{"cmd", "waitState"}, {"path", video}, {"kind", "VideoPlayer"}, {"seconds", 1}})["state"];
        ADD_FAILURE() << "the player stays on " << stuck.dump() << " (frozen where the sound ran out?)";
    }
}
