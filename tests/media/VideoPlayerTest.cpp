// The video player against real clips made by ffmpeg at build time (see CMakeLists.txt): frames run
// with a fixed step on an offscreen screen and the null sound output. Every wait has a time limit.

#include "engine/assets/Bundle.h"
#include "engine/assets/BundleWriter.h"
#include "engine/core/Engine.h"
#include "engine/core/FrameWake.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/media/AudioOutput.h"
#include "engine/media/AudioSource.h"
#include "engine/media/VideoImage.h"
#include "engine/media/VideoDecoder.h"
#include "engine/media/VideoPlayer.h"
#include "engine/platform/Display.h"
#include "engine/platform/Renderer.h"
#include "engine/widgets/Canvas.h"
#include "engine/widgets/RectTransform.h"
#include "support/ClipDamage.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <zip.h>

extern "C" {
#include <libavutil/frame.h>
}

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {
namespace fs = std::filesystem;
constexpr double step = 1.0 / 60;

fs::path ClipFile(const std::string& name) { return fs::path(SONGS_TEST_CLIPS) / name; }

// The range runs from byte 0 to the file's size. file_size throws when the file is missing, so a
// test of a missing file has to fill in its VideoClip by hand.
VideoClip WholeFile(const fs::path& file) { return VideoClip{file.stem().string(), file, 0, fs::file_size(file)}; }

// The first `fraction` of a file's bytes, as a file of its own.
fs::path CutCopy(const fs::path& from, const fs::path& to, double fraction) {
    const std::string bytes = ReadAll(from);
    // The byte count is rounded down to a whole number. The stream is a temporary that closes at
    // the end of this statement, so the file is complete before its path is returned.
    std::ofstream(to, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size() * fraction));
    return to;
}

// Linux lists one directory per live thread under /proc/self/task, so counting the entries counts
// the threads, the caller's included.
int ThreadsOfThisProcess() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/task")) ++count;
    return count;
}

class VideoPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The last argument 0 keeps a driver that is already set in the environment, so a run can
        // choose another one.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        Engine::Reset();
        Time::SetFixedStep(step);
        renderer = Renderer::CreateOffscreen(1280, 720);
        Display::Set(renderer.get(), nullptr);
        SceneObject& canvas = SceneObject::Create("Canvas");
        canvas.AddComponent<Canvas>();
        canvas.AddComponent<RectTransform>().Stretch();
        object = &SceneObject::Create("Player", &canvas);
        // The image covers 640 by 360 pixels from the corner of the 1280 by 720 screen. The
        // drawing tests rely on this: pixel (320, 180) is its middle and (700, 180) lies outside
        // it.
        object->AddComponent<RectTransform>().Place({0, 0}, {0, 0}, {640, 360});
        image = &object->AddComponent<VideoImage>();
        source = &object->AddComponent<AudioSource>();
        source->playOnAwake = false;
        player = &object->AddComponent<VideoPlayer>();
        player->targetAudioSource = source;
        // The three handlers just record what the player tells, and the tests wait on these
        // records. They hold this fixture's pointer, so the player must not raise events after the
        // fixture is gone.
        player->prepareCompleted.Add([this](VideoPlayer*) { ++prepared; });
        player->loopPointReached.Add([this](VideoPlayer*) { ++ends; });
        player->errorReceived.Add([this](VideoPlayer*, const std::string& message) { errors.push_back(message); });
    }
    void TearDown() override {
        Engine::Reset();
        // The renderer is a member and outlives TearDown by a moment, so the display lets go of
        // its pointer before the renderer is destroyed.
        Display::Set(nullptr, nullptr);
        // The mixer is shared between tests; without this a test that captured sound would leave
        // capture on for the next.
        AudioOutput::Mixer().SetCapture(false);
    }

    // Runs frames until `done` holds, for at most ten seconds of wall time (the decoder works in
    // real time beside the fixed-step frames).
    static bool RunUntil(const std::function<bool()>& done) {
        // The condition is tested before the first frame, so one that already holds runs no frame
        // at all. The deadline is looked at between frames, so it cannot cut short a single
        // RunFrame that blocks.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            Engine::RunFrame();
            // Gives the decoder's threads real time to work. Clip time moves by the fixed step
            // whatever the wall clock says, so a 3 second clip takes about 180 frames and can pass
            // much faster than real time.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Succeeds on exactly one completion since the counter was last zeroed, so a test that
    // prepares several clips must reset `prepared` before each. An error left in `errors` ends the
    // wait at once and makes the result false.
    bool Prepare(const VideoClip& clip) {
        player->SetClip(clip);
        player->Prepare();
        return RunUntil([&] { return prepared > 0 || !errors.empty(); }) && prepared == 1;
    }
    // Frames until the image shows a frame of another time.
    bool RunUntilNewFrame(double than) {
        // The times can be compared exactly because a picture keeps its own time for as long as it
        // is shown; a difference means another picture.
        return RunUntil([&] { return image->Shown() && image->Shown()->Seconds() != than; });
    }

    std::unique_ptr<Renderer> renderer;
    // These four are borrowed from the scene and are not to be used once a test has destroyed the
    // object or component behind them.
    SceneObject* object = nullptr;
    VideoImage* image = nullptr;
    AudioSource* source = nullptr;
    VideoPlayer* player = nullptr;
    int prepared = 0;
    int ends = 0;
    std::vector<std::string> errors;
};

TEST_F(VideoPlayerTest, PreparesWithTheLengthAndShowsItInTheSceneDump) {
    ASSERT_TRUE(Prepare(WholeFile(ClipFile("sound.mp4"))));
    EXPECT_TRUE(player->IsPrepared());
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_NEAR(player->Length(), 3.0, 0.1);
    EXPECT_EQ(player->Width(), 320);
    EXPECT_EQ(player->Height(), 180);
    ASSERT_TRUE(RunUntil([&] { return image->Shown() != nullptr; })) << "the first frame shows before playing";
    EXPECT_NEAR(image->Shown()->Seconds(), 0.0, 1e-6);

    nlohmann::ordered_json dump;
    player->Describe(dump);
    EXPECT_EQ(dump["clip"], "sound");
    EXPECT_EQ(dump["isPlaying"], false);
    EXPECT_EQ(dump["time"], 0.0);
    EXPECT_NEAR(dump["length"].get<double>(), 3.0, 0.1);

    // The clip is already prepared here, so one frame is enough for the second completion to
    // arrive; there is no wait for decoding.
    player->Prepare();
    Engine::RunFrame();
    EXPECT_EQ(prepared, 2) << "preparing a prepared clip tells its completion again";
}

TEST_F(VideoPlayerTest, PlayingUnderAFixedStepMovesTimeOneStepAFrameAndTheFramesFollow) {
    ASSERT_TRUE(Prepare(WholeFile(ClipFile("silent.mp4"))));
    player->Play();
    ASSERT_TRUE(RunUntil([&] { return image->Shown() != nullptr; }));
    // RunUntil returns on the very frame that first shows a picture, so this catches a clock that
    // started while the decoder was still at work.
    EXPECT_EQ(player->Time(), 0.0) << "the clock waits for the first picture";
    ASSERT_TRUE(RunUntil([&] { return player->Time() > 0; }));
    const double start = player->Time();
    EXPECT_NEAR(start, step, 1e-9) << "then starts from the beginning";
    for (int frame = 1; frame <= 45; ++frame) {
        Engine::RunFrame();
        // The expected time is worked out from the start rather than added up, so the tiny
        // tolerance holds on each frame: after 45 frames it is 1/60 + 45/60, about 0.767 s.
        ASSERT_NEAR(player->Time(), start + frame * step, 1e-9) << "frame " << frame;
        if (image->Shown()) {
            EXPECT_LE(image->Shown()->Seconds(), player->Time() + 1e-6) << "never a frame from the future";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(image->Shown());
    // Well below the 0.767 s the clock has reached, since the picture may lag behind the time when
    // the machine is busy.
    EXPECT_GT(image->Shown()->Seconds(), 0.3) << "the picture moved on with the time";
    EXPECT_TRUE(player->IsPlaying());
}

// Pictures at irregular times (a variable frame rate) are each shown at their own time too.
TEST_F(VideoPlayerTest, EveryPictureIsShownWhenTheDecoderKeepsUp) {
    const struct {
        const char* clip;
        std::size_t pictures;
    } cases[] = {{"silent.mp4", 60}, {"variable-rate.mp4", 24}};  // 2 s at 30 a second; 4 of every 10 kept
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clip);
        // Prepare demands a count of exactly one, and the loop below runs while `ends` is 0, so
        // both must start afresh for each clip.
        prepared = ends = 0;
        ASSERT_TRUE(Prepare(WholeFile(ClipFile(c.clip))));
        player->Play();
        // Keyed by the picture's time, so a picture that stays for several frames counts once. At
        // 60 steps and 30 pictures a second each one is usually up for two frames.
        std::set<double> shown;
        // RunUntil is not used here because its 1 ms pause could let the clock outrun the decoder
        // and skip pictures. With 8 ms a frame, the 120 frames of a 2 second clip take about one
        // second, far inside this limit.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (ends == 0 && errors.empty() && std::chrono::steady_clock::now() < deadline) {
            Engine::RunFrame();
            if (image->Shown()) {
                shown.insert(image->Shown()->Seconds());
                ASSERT_LE(image->Shown()->Seconds(), player->Time() + 1e-6) << "never a picture before its time";
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(8));  // a small picture decodes in far less
        }
        // Also catches a loop that ended by its deadline or by an error, where the count would
        // still be 0.
        EXPECT_EQ(ends, 1);
        EXPECT_EQ(shown.size(), c.pictures);
        player->Stop();
    }
}

TEST_F(VideoPlayerTest, PauseHoldsTimeAndPictureAndPlayGoesOn) {
    ASSERT_TRUE(Prepare(WholeFile(ClipFile("sound.mp4"))));
    player->Play();
    ASSERT_TRUE(RunUntil([&] { return player->Time() > 0.3; }));
    player->Pause();
    const double pausedAt = player->Time();
    // Waits after the pause, so the picture that is noted as held is one the paused player shows.
    ASSERT_TRUE(RunUntil([&] { return image->Shown() != nullptr; }));
    const double held = image->Shown()->Seconds();
    for (int i = 0; i < 30; ++i) {
        Engine::RunFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(player->IsPlaying());
    // Compared exactly: a paused clock must not move at all, not even by a rounding error.
    EXPECT_EQ(player->Time(), pausedAt);
    EXPECT_EQ(image->Shown()->Seconds(), held);
    player->Play();
    Engine::RunFrames(10);
    // Playing resumes at the paused time with the first frame, so ten frames add exactly ten
    // steps, about 0.167 s, however long the pause lasted.
    EXPECT_NEAR(player->Time(), pausedAt + 10 * step, 1e-9);
    EXPECT_TRUE(RunUntilNewFrame(held));
}

TEST_F(VideoPlayerTest, SettingTheTimeSeeksPausedOrPlaying) {
    ASSERT_TRUE(Prepare(WholeFile(ClipFile("sound.mp4"))));
    const double frameTime = 1.0 / 30;
    player->SetTime(1.5);
    EXPECT_EQ(player->Time(), 1.5);
    // The picture from before the seek may stay up for a while. It is the one at 0, so a time
    // above 1.0 can belong only to the new position.
    ASSERT_TRUE(RunUntil([&] { return image->Shown() && image->Shown()->Seconds() > 1.0; }));
    // Pictures lie 1/30 s apart, so the right one is at most one such gap away from the time asked
    // for.
    EXPECT_NEAR(image->Shown()->Seconds(), 1.5, frameTime) << "the paused picture is the one at the new time";

    player->Play();
    Engine::RunFrames(5);
    player->SetTime(0.5);
    // The same trick backwards: the old picture is near 1.5, so one below 1.0 comes from after the
    // seek.
    ASSERT_TRUE(RunUntil([&] { return image->Shown() && image->Shown()->Seconds() < 1.0; }));
    EXPECT_NEAR(image->Shown()->Seconds(), 0.5, frameTime) << "playing goes on from the new time";
    // Five frames of playing went before, yet the time is still exactly the one set: after a seek
    // the clock waits for the first picture of the new position, as it does at the start.
    EXPECT_NEAR(player->Time(), 0.5, 1e-9);
    EXPECT_TRUE(player->IsPlaying());
    EXPECT_EQ(ends, 0);
}

TEST_F(VideoPlayerTest, TheEndOfTheClipIsReportedOnceAndPlayStartsOver) {
    for (const char* name : {"silent.mp4", "sound.mp4", "variable-rate.mp4"}) {
        SCOPED_TRACE(name);
        prepared = ends = 0;
        ASSERT_TRUE(Prepare(WholeFile(ClipFile(name))));
        player->Play();
        ASSERT_TRUE(RunUntil([&] { return ends > 0 || !errors.empty(); }));
        // The message is streamed only when the check fails, which means the list is not empty, so
        // front() is valid there.
        EXPECT_TRUE(errors.empty()) << errors.front();
        EXPECT_FALSE(player->IsPlaying());
        // The time stops on the length itself, not on the first step past it.
        EXPECT_DOUBLE_EQ(player->Time(), player->Length());
        // Half a second of further frames, to show that the end is not told again while the player
        // rests there.
        Engine::RunFrames(30);
        EXPECT_EQ(ends, 1);
        player->Play();
        Engine::RunFrame();
        EXPECT_TRUE(player->IsPlaying());
        // Under 0.1 whether or not the clock has begun to move in this one frame; an ended clip
        // that did not rewind would still read its full length.
        EXPECT_LT(player->Time(), 0.1) << "playing an ended clip starts it again";
        player->Stop();
    }
}

TEST_F(VideoPlayerTest, TheSoundTrackPlaysThroughTheAudioSource) {
    AudioOutput::Mixer().SetCapture(true);
    ASSERT_TRUE(Prepare(WholeFile(ClipFile("sound.mp4"))));
    player->Play();
    ASSERT_TRUE(RunUntil([&] { return player->Time() > 1.0; }));
    float loudest = 0;
    // Finds the peak level over what has been captured since the start. The absolute value matters
    // because a tone swings below zero as well.
    for (float sample : AudioOutput::Mixer().Captured()) loudest = std::max(loudest, std::abs(sample));
    EXPECT_GT(loudest, 0.05f) << "the clip's tone reached the mixer";
    // The volume goes down before the capture is cleared, so the samples looked at next come from
    // frames run at volume 0. Silence can then be checked as exactly zero.
    source->SetVolume(0);
    AudioOutput::Mixer().ClearCaptured();
    Engine::RunFrames(10);
    loudest = 0;
    for (float sample : AudioOutput::Mixer().Captured()) loudest = std::max(loudest, std::abs(sample));
    EXPECT_EQ(loudest, 0.0f) << "the source's volume applies";
}

TEST_F(VideoPlayerTest, APictureIsConvertedOnlyWhenDrawn) {
    ASSERT_TRUE(Prepare(WholeFile(ClipFile("silent.mp4"))));
    player->Play();
    ASSERT_TRUE(RunUntil([&] { return image->Shown() && image->Shown()->Seconds() > 0.2; }));
    EXPECT_EQ(image->Conversions(), 0u) << "nothing drawn, nothing converted";
    // Drawing happens only when a test asks for it; RunFrame alone has left the conversion count
    // at 0 up to here.
    Display::DrawFrame();
    Display::DrawFrame();
    EXPECT_EQ(image->Conversions(), 1u) << "the same frame drawn twice is converted once";
    const RenderColor middle = renderer->PixelAt(320, 180);
    EXPECT_GT(middle.r + middle.g + middle.b, 0) << "the picture is on the screen";
    // The image ends at x = 640, so this pixel must still have the cleared background.
    EXPECT_EQ(renderer->PixelAt(700, 180), (RenderColor{0, 0, 0, 255})) << "and only inside the image";
    image->color = Color{0.5f, 0.5f, 0.5f, 1};  // half way through a fade
    Display::DrawFrame();
    const RenderColor faded = renderer->PixelAt(320, 180);
    // A channel of 200 should come out near 100. The margin of 2 allows for rounding in the
    // conversion and the blending.
    EXPECT_NEAR(faded.r, middle.r / 2, 2);
    EXPECT_NEAR(faded.g, middle.g / 2, 2);
    EXPECT_NEAR(faded.b, middle.b / 2, 2);
    EXPECT_EQ(image->Conversions(), 1u) << "the tint is applied when drawing, not converted again";
}

// A 4K clip plays to its end; its pictures are shrunk once, to the size they are drawn at.
TEST_F(VideoPlayerTest, AFourKClipPlaysToItsEndAndIsDrawnAtItsSizeOnScreen) {
    ASSERT_TRUE(Prepare(WholeFile(ClipFile("uhd.mp4"))));
    EXPECT_EQ(player->Width(), 3840);
    EXPECT_EQ(player->Height(), 2160);
    EXPECT_NEAR(player->Length(), 1.0, 0.1);
    player->Play();
    std::set<double> shown;
    ASSERT_TRUE(RunUntil([&] {
        // As a window draws: only a frame that changed.
        if (image->Shown() && shown.insert(image->Shown()->Seconds()).second) Display::DrawFrame();
        return ends > 0 || !errors.empty();
    }));
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_GT(shown.size(), 1u) << "the picture moved";
    EXPECT_EQ(image->Conversions(), shown.size());
    ASSERT_TRUE(image->Shown());
    EXPECT_EQ(image->Shown()->Frame().width, 640) << "pictures come shrunk to the size they are drawn at";
    EXPECT_EQ(image->Shown()->Frame().height, 360);
    EXPECT_EQ(image->Shown()->Width(), 3840) << "and keep the clip's own size for its proportions";
    const RenderColor middle = renderer->PixelAt(320, 180);
    EXPECT_GT(middle.r + middle.g + middle.b, 0) << "the last picture is on the screen";
    EXPECT_EQ(renderer->PixelAt(700, 180), (RenderColor{0, 0, 0, 255})) << "and only inside the image";
}

TEST_F(VideoPlayerTest, AClipStoredInABundleIsReadInPlace) {
    TempFolder folder;
    const fs::path bundleFile = folder / "song";
    // The 5000 bytes of text are written ahead of the video, so its data cannot start at offset 0.
    // A reader that ignored the offset would meet the text instead of a clip.
    ASSERT_TRUE(BundleWriter::Write(bundleFile, {{"readme.txt", {}, std::string(5000, 'x')},
                                                 {"Song.mp4", ClipFile("sound.mp4"), std::nullopt}}));
    auto bundle = Bundle::Open(bundleFile);
    ASSERT_TRUE(bundle) << bundle.Error();
    // The entry is named "Song.mp4", so this also shows that a clip is found without its extension
    // and regardless of case.
    auto clip = bundle.Value()->LoadVideoClip("song");
    ASSERT_TRUE(clip) << clip.Error();
    EXPECT_GT(clip->offset, 0u);
    ASSERT_TRUE(Prepare(*clip));
    EXPECT_NEAR(player->Length(), 3.0, 0.1);
    // Seeking makes the reader jump within the stored range and not within the bundle file as a
    // whole. It also leaves only about half a second to play.
    player->SetTime(2.5);
    player->Play();
    ASSERT_TRUE(RunUntil([&] { return ends > 0 || !errors.empty(); }));
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// The deflated bytes of a zip entry, as a clip: what a compressed bundle entry would hand a player.
VideoClip DeflatedEntry(const fs::path& zipFile, const fs::path& content) {
    int error = 0;
    zip_t* archive = zip_open(zipFile.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // Start 0 and length -1 take the file from its beginning to its end.
    zip_source_t* source = zip_source_file(archive, content.c_str(), 0, -1);
    const zip_int64_t index = zip_file_add(archive, "song.mp4", source, ZIP_FL_OVERWRITE);
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9);
    // libzip compresses and writes the entry on closing, so its compressed size is known only
    // after the archive has been opened again below.
    zip_close(archive);
    archive = zip_open(zipFile.c_str(), ZIP_RDONLY, &error);
    zip_stat_t facts;
    // The archive was truncated on creation and got a single entry, so that entry has index 0.
    zip_stat_index(archive, 0, 0, &facts);
    zip_close(archive);
    const std::string bytes = ReadAll(zipFile);
    // The first entry's data follows its local header: 30 bytes, its name and its extra field.
    auto u16 = [&](std::size_t at) { return static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8); };
    // Bytes 26 and 28 of the local header hold the lengths of the name and the extra field, low
    // byte first. For "song.mp4", 8 characters, and no extra field the data would start at 30 + 0
    // + 8 = 38. The length is the compressed size, so the clip covers just the deflated bytes.
    return VideoClip{"song", zipFile, 30 + u16(26) + u16(28), facts.comp_size};
}

TEST_F(VideoPlayerTest, ABrokenClipRaisesTheErrorEventAndNeverHangs) {
    TempFolder folder;
    std::ofstream(folder / "notes.mp4") << "These are notes, not a video.\n";
    struct Case {
        const char* what;
        VideoClip clip;
        double playedUntil = 0;  // what was read before the damage plays first, near enough
    };
    // The damage shows at different moments: some of these cannot be opened at all, while the
    // truncated clip prepares and plays before it runs out. Half of a 3 second clip holds roughly
    // 1.5 s, so asking for 1.0 leaves room for uneven bitrates.
    const Case cases[] = {
        {"not a video", WholeFile(folder / "notes.mp4")},
        {"missing file", VideoClip{"gone", folder / "gone.mp4", 0, 1000}},
        {"empty range", VideoClip{"empty", ClipFile("sound.mp4"), 0, 0}},
        {"index lost to truncation", WholeFile(CutCopy(ClipFile("index-at-end.mp4"), folder / "a.mp4", 0.5))},
        {"truncated in the middle", WholeFile(CutCopy(ClipFile("sound.mp4"), folder / "b.mp4", 0.5)), 1.0},  // of 3 s
        {"compressed bundle entry", DeflatedEntry(folder / "bundle.zip", ClipFile("sound.mp4"))},
        {"no picture track", WholeFile(ClipFile("sound-only.mp4"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        errors.clear();
        ends = 0;
        player->SetClip(c.clip);
        // Play is called without waiting for Prepare, so a failure while preparing and one while
        // playing come the same way, through the error event.
        player->Play();
        double lastPicture = 0;
        ASSERT_TRUE(RunUntil([&] {
            // The latest time is kept frame by frame, because the picture may already be gone when
            // the error arrives.
            if (image->Shown()) lastPicture = std::max(lastPicture, image->Shown()->Seconds());
            return !errors.empty() || ends > 0;
        })) << "no error within the time limit";
        EXPECT_GE(lastPicture, c.playedUntil);
        ASSERT_EQ(errors.size(), 1u);
        // Running out of data in a damaged clip must count as an error and not as the clip's end.
        EXPECT_EQ(ends, 0);
        EXPECT_FALSE(player->IsPlaying());
        EXPECT_FALSE(errors.front().empty());
        Engine::RunFrames(5);
        EXPECT_EQ(errors.size(), 1u) << "reported once";
    }
}

TEST_F(VideoPlayerTest, RequestsWhilePreparingApplyOnceItIsPrepared) {
    struct Case {
        const char* what;
        std::function<void()> whilePreparing;
        bool playing;
        double time;
        double length;
    };
    const Case cases[] = {
        {"pause", [&] { player->Pause(); }, false, 0.0, 3.0},
        {"seek", [&] { player->SetTime(2.0); }, true, 2.0, 3.0},
        {"another clip: only the latest plays", [&] { player->SetClip(WholeFile(ClipFile("silent.mp4"))); player->Play(); },
         true, 0.0, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prepared = 0;
        player->SetClip(WholeFile(ClipFile("sound.mp4")));
        player->Play();
        // No frame has run since Play, so the request reaches the player before its completion has
        // been told.
        c.whilePreparing();
        ASSERT_TRUE(RunUntil([&] { return prepared > 0 && image->Shown(); }));
        EXPECT_NEAR(image->Shown()->Seconds(), c.time, 1.0 / 30) << "the first picture";
        Engine::RunFrames(5);
        // When the clip was changed midway, a second completion here would mean that the dropped
        // clip had reported as well.
        EXPECT_EQ(prepared, 1);
        EXPECT_EQ(player->IsPlaying(), c.playing);
        // The length tells which clip won: "silent.mp4" lasts 2 s and "sound.mp4" 3 s.
        EXPECT_NEAR(player->Length(), c.length, 0.1);
    }
    prepared = 0;
    player->Play();
    player->Stop();  // back while preparing
    Engine::RunFrames(5);
    EXPECT_EQ(prepared, 0) << "a stopped preparation completes nothing";
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_TRUE(errors.empty());
}

// The application goes to the background (the window minimised) and comes back: playing pauses
// where it is, sound and all, and goes on from there one step a frame, without a jump. A clip the
// child paused stays paused, and a return without a background (a second start's message) plays
// nothing.
TEST_F(VideoPlayerTest, TheBackgroundPausesPlayingAndTheReturnGoesOnFromThere) {
    AudioOutput::Mixer().SetCapture(true);
    ASSERT_TRUE(Prepare(WholeFile(ClipFile("sound.mp4"))));
    player->Play();
    ASSERT_TRUE(RunUntil([&] { return player->Time() > 0.5 && image->Shown(); }));
    Engine::ApplicationPause().Raise(true);
    const double hiddenAt = player->Time();
    // One frame passes before the held picture is noted and the capture cleared, so sound mixed
    // before the pause is not mistaken for sound in the background.
    Engine::RunFrame();
    const double held = image->Shown()->Seconds();
    AudioOutput::Mixer().ClearCaptured();
    for (int frame = 0; frame < 30; ++frame) {
        Engine::RunFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_EQ(player->Time(), hiddenAt);
    EXPECT_EQ(image->Shown()->Seconds(), held);
    float loudest = 0;
    for (float sample : AudioOutput::Mixer().Captured()) loudest = std::max(loudest, std::abs(sample));
    EXPECT_EQ(loudest, 0.0f) << "silent in the background";

    Engine::ApplicationPause().Raise(false);
    for (int frame = 1; frame <= 20; ++frame) {
        Engine::RunFrame();
        // Already the first frame after the return must advance by one step, and none may add the
        // time spent away: after 20 frames the clock is 1/3 s past where it was hidden.
        ASSERT_NEAR(player->Time(), hiddenAt + frame * step, 1e-9) << "frame " << frame;
        ASSERT_GE(image->Shown()->Seconds(), held);
        ASSERT_LE(image->Shown()->Seconds(), player->Time() + 1e-6);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(player->IsPlaying());

    // The player is paused by hand before the background begins, so the return has nothing of its
    // own to resume.
    player->Pause();
    Engine::ApplicationPause().Raise(true);
    Engine::ApplicationPause().Raise(false);
    Engine::RunFrames(5);
    EXPECT_FALSE(player->IsPlaying()) << "paused by the child";
    player->Play();
    player->Pause();
    // A return with no matching background before it, given to a player that was playing and then
    // paused by hand.
    Engine::ApplicationPause().Raise(false);
    Engine::RunFrames(5);
    EXPECT_FALSE(player->IsPlaying()) << "a return without a background";

    // Asked to play while in the background (a song whose download ended meanwhile): it prepares,
    // tells so once, and waits for the return to play; a second Play changes nothing.
    prepared = 0;
    Engine::ApplicationPause().Raise(true);
    player->SetClip(WholeFile(ClipFile("silent.mp4")));
    player->Play();
    // Preparing goes on in the background; it is the start of playing that is held back until the
    // return.
    ASSERT_TRUE(RunUntil([&] { return prepared > 0; }));
    player->Play();
    Engine::RunFrames(10);
    EXPECT_EQ(prepared, 1);
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_EQ(player->Time(), 0.0);
    Engine::ApplicationPause().Raise(false);
    // The clock starts once the first picture is there, so this has to wait instead of counting
    // frames.
    ASSERT_TRUE(RunUntil([&] { return player->Time() > 0; }));
    EXPECT_TRUE(player->IsPlaying());
}

TEST_F(VideoPlayerTest, StopEndsTheDecodingThreadsAndGoesBackToTheStart) {
    // Taken before Prepare, which may already start threads, so that the comparison after Stop
    // covers those too.
    const int before = ThreadsOfThisProcess();
    ASSERT_TRUE(Prepare(WholeFile(ClipFile("sound.mp4"))));
    player->Play();
    Engine::RunFrames(30);
    EXPECT_GT(ThreadsOfThisProcess(), before);
    player->Stop();
    // No frame runs between Stop and this count, so Stop itself must have waited for its threads
    // to finish.
    EXPECT_EQ(ThreadsOfThisProcess(), before);
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_FALSE(player->IsPrepared());
    EXPECT_EQ(player->Time(), 0.0);
    EXPECT_FALSE(image->Shown());
    // The player is no longer prepared, so Play has to open the clip again first, and IsPlaying
    // turns true only some frames later.
    player->Play();
    ASSERT_TRUE(RunUntil([&] { return player->IsPlaying(); })) << "a stopped player plays again after preparing";
}

// A small clip keeps up on one thread: each frame thread would hold pictures of its own in flight
// and hold back the first picture.
TEST_F(VideoPlayerTest, ASmallClipIsDecodedOnTheDecodersOwnThreadAlone) {
    const int before = ThreadsOfThisProcess();
    ASSERT_TRUE(Prepare(WholeFile(ClipFile("silent.mp4"))));
    player->Play();
    ASSERT_TRUE(RunUntilNewFrame(-1));
    Engine::RunFrames(10);
    EXPECT_LE(ThreadsOfThisProcess() - before, 2) << "the decoder's thread, and the mixer's if it was not running yet";
}

// Apart from the preparation there is nothing to compare: the test passes when no step crashes or
// hangs. The frames after each destruction give leftover references a chance to be used.
TEST_F(VideoPlayerTest, DestroyingThePlayerOrItsPartnersMidDecodeIsClean) {
    ASSERT_TRUE(Prepare(WholeFile(ClipFile("sound.mp4"))));
    player->Play();
    Engine::RunFrames(3);
    SceneObject::Destroy(source);  // the sound's target goes first
    Engine::RunFrames(3);
    // The seek makes the player restart its sound and picture while the audio source it was given
    // no longer exists.
    player->SetTime(1.0);
    Engine::RunFrames(3);
    // Takes the player and the image with it, so the fixture's pointers are not used from here on.
    SceneObject::Destroy(object);
    Engine::RunFrame();

    SceneObject& other = SceneObject::Create("Other");
    auto& second = other.AddComponent<VideoPlayer>();
    second.SetClip(WholeFile(ClipFile("sound.mp4")));
    second.Play();  // destroyed while it prepares
    // No frame has run since Play, so the player goes away with its preparation still under way.
    SceneObject::Destroy(&other);
    Engine::RunFrame();
}
}  // namespace

namespace {
// A plain picture of one colour, as the decoder would hand one over.
std::shared_ptr<VideoFrame> PlainFrame(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    AVFrame* frame = av_frame_alloc();
    frame->width = 16;
    frame->height = 9;
    frame->format = AV_PIX_FMT_RGB24;
    // FFmpeg works out the buffer from the width, height and format, so these must be set first.
    // An alignment of 0 lets it choose one.
    av_frame_get_buffer(frame, 0);
    for (int y = 0; y < frame->height; ++y)
        for (int x = 0; x < frame->width; ++x) {
            // Rows are linesize bytes apart, which may be more than the 16 * 3 = 48 bytes of
            // pixels because of padding. Pixel (2, 1) therefore starts at linesize + 6.
            std::uint8_t* pixel = frame->data[0] + y * frame->linesize[0] + x * 3;
            pixel[0] = r;
            pixel[1] = g;
            pixel[2] = b;
        }
    // Each of these pictures gets the time 0.0, so neither the time nor the size tells one from
    // the next.
    return std::make_shared<VideoFrame>(frame, 0.0);
}
}  // namespace

TEST_F(VideoPlayerTest, EveryNewFrameIsConvertedEvenWhereAnOldOneLay) {
    image->Show(PlainFrame(255, 0, 0));
    Display::DrawFrame();
    EXPECT_EQ(renderer->PixelAt(320, 180), (RenderColor{255, 0, 0, 255}));
    image->Show(PlainFrame(0, 0, 255));  // not drawn; the red frame goes, its memory free again
    image->Show(PlainFrame(0, 255, 0));  // may be made where the red one lay
    // The green picture may have the red one's address and has its time as well. If the image
    // recognised converted pictures by either, the screen would still be red.
    Display::DrawFrame();
    EXPECT_EQ(renderer->PixelAt(320, 180), (RenderColor{0, 255, 0, 255}));
}

// As a window draws: each frame digested first, drawn only when it changed, so each picture is
// drawn once (straight into the screen's frame); another change draws the same picture again.
TEST_F(VideoPlayerTest, PicturesDrawnOnceOrAgainShowOnlyInsideTheImageAndDigestsConvertNothing) {
    auto digest = [&] {
        renderer->BeginDigest();
        Display::DrawFrame();
        return renderer->EndDigest();
    };
    auto expectShown = [&](RenderColor colour, const char* when) {
        EXPECT_EQ(renderer->PixelAt(0, 0), colour) << when;
        EXPECT_EQ(renderer->PixelAt(639, 359), colour) << when;
        EXPECT_EQ(renderer->PixelAt(640, 180), (RenderColor{0, 0, 0, 255})) << when << ": nothing right of the image";
        EXPECT_EQ(renderer->PixelAt(320, 360), (RenderColor{0, 0, 0, 255})) << when << ": nothing below it";
    };
    std::uint64_t last = 0;
    const RenderColor colours[] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
    for (int picture = 0; picture < 12; ++picture) {  // enough to go straight into the frame
        const RenderColor colour = colours[picture % 3];
        image->Show(PlainFrame(colour.r, colour.g, colour.b));
        const std::uint64_t conversions = image->Conversions();
        const std::uint64_t folded = digest();
        EXPECT_EQ(image->Conversions(), conversions) << "a digest converts nothing";
        EXPECT_NE(folded, last) << "a new picture changes the digest";
        EXPECT_EQ(digest(), folded) << "and the same picture does not";
        last = folded;
        Display::DrawFrame();
        expectShown(colour, "drawn once");
    }
    Display::DrawFrame();
    expectShown(RenderColor{0, 0, 255, 255}, "drawn again");
    image->color = Color{1, 1, 1, 0.5f};
    Display::DrawFrame();
    EXPECT_NEAR(renderer->PixelAt(320, 180).b, 128, 2) << "a fading picture is blended";
}

namespace {
// Clips made to break a player, small and short, made with ffmpeg on first use and kept in the
// build folder for later runs (written under another name and renamed, so tests running side by
// side never read half a file).
const fs::path hostileClips = fs::path(SONGS_TEST_CLIPS) / "hostile";
const std::string tinyPicture = "-f lavfi -i testsrc2=size=160x90:rate=25";
const std::string tinyH264 = "-c:v libx264 -preset veryfast -pix_fmt yuv420p -g 25 -threads 2";
const std::string tinyAac = "-c:a aac -b:a 32k";

bool Ffmpeg(const std::string& arguments, const fs::path& out) {
    const std::string command = std::string(SONGS_FFMPEG) + " -y -v error " + arguments + " '" + out.string() + "'";
    return std::system(command.c_str()) == 0;
}

// Where in the file each packet of a kind of track ("a" sound, "v" pictures) lies: (position, size).
std::vector<std::pair<std::size_t, std::size_t>> PacketsOf(const fs::path& file, const char* track) {
    const std::string command = std::string(SONGS_FFPROBE) + " -v error -select_streams " + track +
                                " -show_entries packet=pos,size -of default=nw=1 '" + file.string() + "'";
    std::vector<std::pair<std::size_t, std::size_t>> packets;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return packets;
    std::size_t size = 0;
    char line[128];
    while (std::fgets(line, sizeof line, pipe)) {
        const std::string text = line;
        if (text.rfind("size=", 0) == 0) size = std::stoul(text.substr(5));
        if (text.rfind("pos=", 0) == 0 && text.substr(4, 3) != "N/A") packets.emplace_back(std::stoul(text.substr(4)), size);
    }
    pclose(pipe);
    return packets;
}

// Overwrites the bytes of every packet of a kind of track lying between `from` and `to` (fractions
// of the file).
bool DamagePackets(const fs::path& file, const char* track, double from, double to) {
    std::string bytes = ReadAll(file);
    int damaged = 0;
    for (const auto& [position, size] : PacketsOf(file, track)) {
        if (position < bytes.size() * from || position + size > bytes.size() * to) continue;
        for (std::size_t i = 0; i < size; ++i) bytes[position + i] = static_cast<char>(0xa5 ^ (i * 37));
        ++damaged;
    }
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return damaged > 0;
}

bool DamageSampleSizesOf(const fs::path& file) {
    std::string bytes = ReadAll(file);
    if (!DamageSampleSizes(bytes)) return false;
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return true;
}

bool MakeHostileClip(const std::string& name, const fs::path& out) {
    const std::string withSound3s = tinyPicture + ":duration=3 -f lavfi -i sine=frequency=440:duration=3 " + tinyH264 + " " + tinyAac;
    if (name == "short-sound.mp4")  // the sound stops a second before the picture
        return Ffmpeg(tinyPicture + ":duration=3 -f lavfi -i sine=frequency=440:duration=2 " + tinyH264 + " " + tinyAac +
                          " -movflags +faststart",
                      out);
    if (name == "late-sound.mp4")  // the sound starts a second after the picture, and ends with it
        return Ffmpeg(tinyPicture + ":duration=3 -itsoffset 1 -f lavfi -i sine=frequency=440:duration=2 " + tinyH264 + " " +
                          tinyAac + " -movflags +faststart",
                      out);
    if (name == "late-start.mp4")  // its pictures start 1.5 s into the container's time
        return Ffmpeg(tinyPicture + ":duration=3 " + tinyH264 + " -output_ts_offset 1.5 -movflags +faststart", out);
    if (name == "live.mkv")  // written to a pipe: no length stated, no index
        return std::system((std::string(SONGS_FFMPEG) + " -y -v error " + tinyPicture + ":duration=2 " + tinyH264 +
                            " -f matroska - > '" + out.string() + "'")
                               .c_str()) == 0;
    if (name == "raw.h264")  // pictures without a single timestamp
        return Ffmpeg(tinyPicture + ":duration=2 " + tinyH264, out);
    if (name == "damaged-sound.mp4") return Ffmpeg(withSound3s + " -movflags +faststart", out) && DamagePackets(out, "a", 0.4, 0.6);
    if (name == "damaged-pictures.mp4")  // every picture, in a clip too short to fail by damage in a row
        return Ffmpeg(tinyPicture + ":duration=1 " + tinyH264 + " -movflags +faststart", out) && DamagePackets(out, "v", 0, 1);
    if (name == "damaged-sizes.mp4") return Ffmpeg(withSound3s + " -movflags +faststart", out) && DamageSampleSizesOf(out);
    if (name == "huge.mp4")  // one side past 4096: a few bytes that would need gigabytes at 16000x16000
        return Ffmpeg("-f lavfi -i color=size=4112x16:rate=25:duration=1 -c:v libx264 -preset ultrafast -pix_fmt yuv420p", out);
    return false;
}

// The clip, made when it is not there yet; an empty path when ffmpeg failed.
fs::path HostileClip(const std::string& name) {
    const fs::path clip = hostileClips / name;
    if (fs::exists(clip)) return clip;
    fs::create_directories(hostileClips);
    const fs::path making = hostileClips / (std::to_string(getpid()) + "-" + name);
    if (!MakeHostileClip(name, making)) return {};
    fs::rename(making, clip);
    return clip;
}
}  // namespace

// Clips that once froze, raced, lost their length or broke off: each plays every picture at its
// time to its end, or fails with the error event and a clear message.
TEST_F(VideoPlayerTest, HostileClipsPlayToTheirEndOrFailClearly) {
    const struct {
        const char* clip;
        double length = 0;       // seconds, for a clip that plays
        std::size_t pictures = 0;
        const char* error = "";  // part of the message, for a clip that fails
    } cases[] = {
        {"short-sound.mp4", 3.0, 75},
        {"late-sound.mp4", 3.0, 75},
        {"late-start.mp4", 3.0, 75},
        {"live.mkv", 2.0, 50},
        {"raw.h264", 2.0, 50},
        {"damaged-sound.mp4", 3.0, 75},
        {"damaged-sizes.mp4", 0, 0, "no picture"},
        {"damaged-pictures.mp4", 0, 0, "no picture"},
        {"huge.mp4", 0, 0, "4096x4096"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clip);
        const fs::path file = HostileClip(c.clip);
        ASSERT_FALSE(file.empty()) << "ffmpeg could not make the clip";
        prepared = ends = 0;
        errors.clear();
        player->SetClip(VideoClip{c.clip, file, 0, fs::file_size(file)});
        player->Play();
        std::set<double> shown;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (ends == 0 && errors.empty() && std::chrono::steady_clock::now() < deadline) {
            Engine::RunFrame();
            if (image->Shown()) shown.insert(image->Shown()->Seconds());
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (*c.error) {
            ASSERT_EQ(errors.size(), 1u) << "the error event within the time limit";
            EXPECT_NE(errors.front().find(c.error), std::string::npos) << errors.front();
            EXPECT_EQ(ends, 0);
            EXPECT_FALSE(player->IsPlaying());
        } else {
            EXPECT_TRUE(errors.empty()) << errors.front();
            EXPECT_EQ(ends, 1) << "played to its end within the time limit, at " << player->Time();
            EXPECT_NEAR(player->Length(), c.length, 0.05);
            EXPECT_EQ(shown.size(), c.pictures) << "every picture shown";
            if (!shown.empty()) {
                EXPECT_NEAR(*shown.begin(), 0.0, 1e-6);
                EXPECT_NEAR(*shown.rbegin(), c.length - 0.04, 1e-3);
            }
        }
        player->Stop();
    }
}

// On the wall clock the sound is the clock: a clip whose sound stops before its picture goes on by
// the frame clock to its end, and sound that starts after the picture waits for its time instead
// of pulling the clock (and the opening pictures) ahead.
TEST_F(VideoPlayerTest, InRealTimeTheClockFollowsTheSoundWhileThereIsSound) {
    Time::SetFixedStep(std::nullopt);
    AudioOutput::Mixer().SetCapture(true);
    for (const char* name : {"short-sound.mp4", "late-sound.mp4"}) {
        SCOPED_TRACE(name);
        const fs::path file = HostileClip(name);
        ASSERT_FALSE(file.empty()) << "ffmpeg could not make the clip";
        ends = 0;
        errors.clear();
        player->SetClip(VideoClip{name, file, 0, fs::file_size(file)});
        player->Play();
        std::set<double> shown;
        double before = 0;
        double furthestAhead = 0;  // how far the clock ran ahead of the wall clock in one frame
        auto wallBefore = std::chrono::steady_clock::now();
        const auto deadline = wallBefore + std::chrono::seconds(15);
        while (ends == 0 && errors.empty() && std::chrono::steady_clock::now() < deadline) {
            Engine::RunFrame();
            const auto wall = std::chrono::steady_clock::now();
            furthestAhead = std::max(furthestAhead, player->Time() - before - std::chrono::duration<double>(wall - wallBefore).count());
            before = player->Time();
            wallBefore = wall;
            if (image->Shown()) shown.insert(image->Shown()->Seconds());
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
        }
        EXPECT_TRUE(errors.empty()) << errors.front();
        EXPECT_EQ(ends, 1) << "played to its end within the time limit; the clock stopped at " << player->Time();
        EXPECT_LT(furthestAhead, 0.1) << "the clock never jumps";
        EXPECT_GE(shown.size(), 70u) << "of 75 pictures";
        float loudest = 0;
        for (float sample : AudioOutput::Mixer().Captured()) loudest = std::max(loudest, std::abs(sample));
        EXPECT_GT(loudest, 0.05f) << "the sound played";
        AudioOutput::Mixer().ClearCaptured();
        player->Stop();
    }
}

// A clip that states no length seeks by the length its tracks have, paused or playing.
TEST_F(VideoPlayerTest, AClipWithoutAStatedLengthSeeksWithinItsTracks) {
    for (const char* name : {"live.mkv", "raw.h264"}) {
        SCOPED_TRACE(name);
        const fs::path file = HostileClip(name);
        ASSERT_FALSE(file.empty()) << "ffmpeg could not make the clip";
        prepared = 0;
        ASSERT_TRUE(Prepare(VideoClip{name, file, 0, fs::file_size(file)}));
        player->SetTime(1.5);
        EXPECT_EQ(player->Time(), 1.5);
        ASSERT_TRUE(RunUntil([&] { return image->Shown() && image->Shown()->Seconds() > 1.0; }));
        EXPECT_NEAR(image->Shown()->Seconds(), 1.5, 0.04);
        player->Play();
        ASSERT_TRUE(RunUntil([&] { return ends > 0 || !errors.empty(); }));
        EXPECT_TRUE(errors.empty()) << errors.front();
        ends = 0;
        player->Stop();
    }
}

// The reference pictures (I and P) a clip shows before `seconds`, as ffprobe reads them.
std::size_t ReferencePicturesBefore(const fs::path& file, double seconds) {
    const std::string command = std::string(SONGS_FFPROBE) +
                                " -v error -select_streams v -show_entries frame=pts_time,pict_type -of csv=p=0 '" +
                                file.string() + "'";
    std::size_t count = 0;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return 0;
    char line[128];
    while (std::fgets(line, sizeof line, pipe)) {
        const std::string text = line;
        const std::size_t comma = text.find(',');
        if (comma == std::string::npos) continue;
        if (std::stod(text.substr(0, comma)) < seconds && text[comma + 1] != 'B') ++count;
    }
    pclose(pipe);
    return count;
}

// A seek far from the keyframe before it decodes the reference pictures up to the target and no
// picture that nothing refers to, however close to the target it lies.
TEST(VideoDecoderTest, ASeekDecodesOnlyThePicturesItsTargetIsDecodedFrom) {
    TempFolder folder;
    const fs::path clip = folder.path / "one-keyframe.mp4";
    // One keyframe; B-pictures that no other picture refers to.
    ASSERT_TRUE(Ffmpeg(tinyPicture + ":duration=4 -c:v libx264 -preset veryfast -pix_fmt yuv420p -g 300 -bf 3 "
                                     "-x264-params b-pyramid=none -threads 2",
                       clip));
    const double target = 3.0;
    const std::size_t references = ReferencePicturesBefore(clip, target - 0.02);
    ASSERT_GT(references, 10u);
    VideoDecoder decoder(WholeFile(clip), nullptr);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto waitFor = [&](const std::function<bool()>& done) {
        while (!done() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return done();
    };
    bool prepared = false;
    ASSERT_TRUE(waitFor([&] { return prepared = prepared || decoder.TakePrepared().has_value(); }));
    decoder.Seek(target, nullptr);
    ASSERT_TRUE(waitFor([&] { return decoder.QueuedFrames() == VideoDecoder::maxQueuedFrames; }));
    EXPECT_NEAR(decoder.PeekFrame()->Seconds(), target, 0.02);
    // Every picture decoded at or after the target waits in the queue (nothing takes them).
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(decoder.PicturesDecoded() - decoder.QueuedFrames(), references);
}

namespace {
bool WaitUntilPrepared(VideoDecoder& decoder) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (decoder.TakePrepared()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// Every frame the decoder queues up to the end of the clip, taken as it comes.
std::vector<std::shared_ptr<VideoFrame>> TakeEveryFrame(VideoDecoder& decoder) {
    std::vector<std::shared_ptr<VideoFrame>> frames;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!decoder.Finished() && std::chrono::steady_clock::now() < deadline) {
        if (auto next = decoder.PeekFrame()) {
            frames.push_back(std::move(next));
            decoder.PopFrame();
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return frames;
}

void ExpectOneAfterAnother(const std::vector<std::shared_ptr<VideoFrame>>& frames, double first, double step) {
    ASSERT_FALSE(frames.empty());
    EXPECT_NEAR(frames.front()->Seconds(), first, 0.02);
    for (std::size_t i = 1; i < frames.size(); ++i)
        EXPECT_NEAR(frames[i]->Seconds() - frames[i - 1]->Seconds(), step, 0.001) << "at " << frames[i]->Seconds();
}
}  // namespace

// The frame loop sleeps to its next paced frame unless woken: an awaited picture (the first after
// preparing or a seek) ends that wait as it is queued, or at once when it is queued already;
// pictures nobody awaits do not.
TEST(VideoDecoderTest, AnAwaitedPictureEndsTheFrameLoopsWait) {
    using Clock = std::chrono::steady_clock;
    FrameWake::WaitUntil(Clock::now());  // a wake left by an earlier test is used up
    VideoDecoder decoder(WholeFile(ClipFile("sound.mp4")), nullptr);
    ASSERT_TRUE(WaitUntilPrepared(decoder));
    const auto unawaited = Clock::now();
    FrameWake::WaitUntil(unawaited + std::chrono::milliseconds(200));
    EXPECT_GE(Clock::now() - unawaited, std::chrono::milliseconds(200)) << "woken by a picture nobody awaited";
    ASSERT_GT(decoder.QueuedFrames(), 0u);

    decoder.Seek(1.0, nullptr);
    decoder.WakeOnNextPicture();
    const auto awaited = Clock::now();
    FrameWake::WaitUntil(awaited + std::chrono::seconds(20));
    EXPECT_LT(Clock::now() - awaited, std::chrono::seconds(10)) << "not woken by the picture after the seek";
    ASSERT_NE(decoder.PeekFrame(), nullptr);
    EXPECT_NEAR(decoder.PeekFrame()->Seconds(), 1.0, 0.05);

    decoder.WakeOnNextPicture();
    const auto queued = Clock::now();
    FrameWake::WaitUntil(queued + std::chrono::seconds(20));
    EXPECT_LT(Clock::now() - queued, std::chrono::seconds(10)) << "not woken by the picture waiting already";
}

// After a seek far past a keyframe the pictures go on in order through the next keyframe, where
// decoding is handed back from the decoder that caught up: none lost, none twice.
TEST(VideoDecoderTest, PicturesGoOnInOrderThroughTheKeyframeAfterAFarSeek) {
    TempFolder folder;
    const fs::path clip = folder.path / "keyframe-every-2s.mp4";
    ASSERT_TRUE(Ffmpeg(tinyPicture + ":duration=4 -c:v libx264 -preset veryfast -pix_fmt yuv420p -g 50 -threads 2", clip));
    VideoDecoder decoder(WholeFile(clip), nullptr);
    ASSERT_TRUE(WaitUntilPrepared(decoder));
    decoder.Seek(1.8, nullptr);
    const auto frames = TakeEveryFrame(decoder);
    ASSERT_TRUE(decoder.Finished());
    ASSERT_EQ(frames.size(), 55u) << "the pictures from 1.8 s to the end of the 4 s clip";
    ExpectOneAfterAnother(frames, 1.8, 0.04);
}

// Where decoding starts at a keyframe that is the first picture to show (the start, a seek onto
// a keyframe), that picture comes out ahead of the pictures the decoder holds back to put them
// in order, and decoding starts again from it: every picture still comes once, in order.
TEST(VideoDecoderTest, EveryPictureComesOnceInOrderWhereDecodingStartsAtAKeyframe) {
    struct Case {
        const char* name;
        const char* pictures;
        std::optional<double> seek;
        std::size_t count;
    };
    const Case cases[] = {
        {"reordered pictures from the start", "-bf 3 -x264-params b-pyramid=normal", std::nullopt, 50},
        {"pictures in order from the start", "-bf 0", std::nullopt, 50},
        {"a seek onto the second keyframe", "-bf 3 -x264-params b-pyramid=normal", 1.0, 25},
        {"a seek back to the start", "-bf 3", 0.0, 50},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path clip = folder.path / (std::string(c.name) + ".mp4");
        ASSERT_TRUE(Ffmpeg(tinyPicture + ":duration=2 -c:v libx264 -preset veryfast -pix_fmt yuv420p -g 25 -threads 1 " +
                               c.pictures,
                           clip));
        VideoDecoder decoder(WholeFile(clip), nullptr);
        ASSERT_TRUE(WaitUntilPrepared(decoder));
        if (c.seek) decoder.Seek(*c.seek, nullptr);
        const auto frames = TakeEveryFrame(decoder);
        ASSERT_TRUE(decoder.Finished());
        EXPECT_EQ(frames.size(), c.count);
        ExpectOneAfterAnother(frames, c.seek.value_or(0), 0.04);
    }
}

// Before the size a picture is drawn at is known, pictures are shrunk into the box they will be
// drawn in, keeping their proportions; once it is known, to that size.
TEST(VideoDecoderTest, PicturesFitTheBoxTheyWillBeDrawnInUntilTheirDrawnSizeIsKnown) {
    VideoDecoder decoder(WholeFile(ClipFile("silent.mp4")), nullptr);
    ASSERT_TRUE(WaitUntilPrepared(decoder));
    decoder.SetPictureBox(160, 160);
    decoder.Seek(0, nullptr);  // from here on every picture is decoded with the box known
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!decoder.PeekFrame() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::shared_ptr<VideoFrame> first = decoder.PeekFrame();
    ASSERT_TRUE(first);
    EXPECT_EQ(std::pair(first->Frame().width, first->Frame().height), std::pair(160, 90)) << "320x180 fitted into 160x160";
    EXPECT_EQ(std::pair(first->Width(), first->Height()), std::pair(320, 180)) << "the picture's own size";
    decoder.SetPictureSize(80, 60);
    const auto frames = TakeEveryFrame(decoder);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(std::pair(frames.back()->Frame().width, frames.back()->Frame().height), std::pair(80, 60));
}
