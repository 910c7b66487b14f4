// The song player: loading a song's clip from its bundle, the switch between catalogue and player,
// the fades, autoplay with its prefetch, replay, and requests that overlap a preparation.

#include "PlayerFixture.h"

#include "songs/VideoFader.h"
#include "support/ClipDamage.h"

#include <algorithm>
#include <fstream>

namespace {
class SongPlayerTest : public PlayerFixture {};

TEST_F(SongPlayerTest, ASongPlaysWithAFadeInOfPictureAndSoundAndFadesOutAtItsEnd) {
    LoadSong("songa");
    player.setter->SetVideoAndPlay("songa", "Song A");
    EXPECT_TRUE(CatalogueShown()) << "the screen does not change while the clip prepares";
    EXPECT_FALSE(PlayerShown());
    ASSERT_TRUE(RunUntilPlaying());
    EXPECT_TRUE(PlayerShown());
    EXPECT_FALSE(CatalogueShown());
    EXPECT_EQ(Label("AboveTap/Title"), "Song A");
    EXPECT_EQ(Label("UnderBar/allTime"), "00:03");

    struct Sample {
        float time, brightness, volume;
    };
    std::vector<Sample> samples;
    // The condition doubles as the sampler, so brightness and volume are recorded as the song
    // runs. The 1e-9 allows for rounding when the time reaches the length.
    ASSERT_TRUE(RunUntil([&] {
        if (Video().IsPlaying()) samples.push_back({Controls().CurrentTime(), Picture().color.r, Sound().Volume()});
        return Video().Time() >= Video().Length() - 1e-9;
    }));
    // Over 150 samples in three seconds is more than 50 a second, close enough together for the
    // comparison of neighbours to follow the fade.
    ASSERT_GT(samples.size(), 150u);
    EXPECT_LT(samples.front().brightness, 0.1f) << "starts from black";
    for (std::size_t i = 1; i < samples.size(); ++i) {
        const Sample& s = samples[i];
        SCOPED_TRACE(s.time);
        EXPECT_EQ(s.volume, s.brightness) << "sound follows the picture";
        EXPECT_EQ(Picture().color.g, Picture().color.r);
        if (s.time <= 1) { EXPECT_GE(s.brightness, samples[i - 1].brightness) << "brightens over the first second"; }
        // The limits stay 0.05 seconds away from 1 and 2, where the fades meet the steady part,
        // because a sample's time and its brightness need not belong to exactly the same instant.
        if (s.time > 1.05f && s.time < 1.95f) { EXPECT_EQ(s.brightness, 1.0f) << "untouched in the middle"; }
        if (s.time > 2.05f) { EXPECT_LE(s.brightness, samples[i - 1].brightness) << "darkens over the last second"; }
    }
    EXPECT_LT(samples.back().brightness, 0.05f) << "ends in black and silence";
}

TEST_F(SongPlayerTest, AOneSecondClipBrightensThroughoutAndAShortClipDarkensAfterItsFirstSecond) {
    LoadSong("short", "one-second.mp4");
    player.setter->SetVideoAndPlay("short", "Short");
    ASSERT_TRUE(RunUntilPlaying());
    // Below any brightness, so the first sample always passes.
    float last = -1;
    ASSERT_TRUE(RunUntil([&] {
        if (Video().IsPlaying()) {
            EXPECT_GE(Picture().color.r, last) << "at " << Controls().CurrentTime();
            last = Picture().color.r;
        }
        return Video().Time() >= Video().Length() - 1e-9;
    }));
    EXPECT_GT(last, 0.9f) << "at its end the clip is bright: its first second is all of it";

    // Brightness at (current, total) seconds, for clips shorter than two seconds and longer; a
    // length of 0 (not known) fades in only.
    const struct {
        float current, total, brightness;
    } cases[] = {{0, 1, 0}, {0.5f, 1, 0.5f}, {1, 1, 1}, {0.5f, 1.5f, 0.5f}, {1.2f, 1.5f, 0.3f},
                 {1.5f, 1.5f, 0}, {1.5f, 200, 1}, {199.5f, 200, 0.5f}, {200, 200, 0}, {0.5f, 0, 0.5f},
                 {5, 0, 1}};
    // The first second always counts as fading in: 0.5 of 1.5 gives 0.5, although only one second
    // is left. After it the time left decides: 1.2 of 1.5 leaves 0.3, and 199.5 of 200 leaves 0.5.
    // At 1 of 1 the fade-in still rules, so the result is 1 and not 0.
    for (const auto& c : cases) {
        EXPECT_NEAR(VideoFader::Brightness(c.current, c.total), c.brightness, 1e-5) << c.current << " of " << c.total;
    }
}

TEST_F(SongPlayerTest, WithAutoplayOffTheEndReturnsToTheCatalogueWithTheControlsHidden) {
    LoadSong("songa", "one-second.mp4");
    songs.visible = {{"songa", "Song A", true}, {"songb", "Song B", false}};
    player.setter->SetVideoAndPlay("songa", "Song A");
    ASSERT_TRUE(RunUntilPlaying());
    // The controls are brought up first, so that finding them hidden at the end shows a change and
    // not just their starting state.
    Controls().AnimateUI(true);
    ASSERT_TRUE(RunUntil([&] { return CatalogueShown(); }));
    EXPECT_FALSE(PlayerShown());
    EXPECT_FALSE(Controls().IsUiOn());
    // Both times back at 0 show that the song was really let go, and not merely covered by the
    // catalogue.
    EXPECT_EQ(Controls().TotalTime(), 0);
    EXPECT_EQ(Video().Time(), 0);
    EXPECT_TRUE(songs.downloads.empty()) << "no next song is chosen or fetched without autoplay";
}

TEST_F(SongPlayerTest, WithAutoplayOnTheNextVisibleSongIsFetchedAndFollows) {
    // A next song whose last member is false is expected in downloads, one with true is not. When
    // autoplay is switched on during the song nothing is fetched, as the choice is made only at
    // the end.
    struct Case {
        const char* what;
        std::vector<AutoplaySong> visible;
        std::vector<std::string> loaded;  // besides the first song
        bool switchOnDuringTheSong;       // no next song chosen yet in the run
        std::string next;                 // what plays after the first song; empty: the player closes
        std::vector<std::string> downloads;
    };
    const Case cases[] = {
        {"the next one, fetched while the first plays",
         {{"first", "First", true}, {"second", "Second", false}, {"third", "Third", true}},
         {"second"}, false, "second", {"second"}},
        {"the next one is not ready: autoplay goes off",
         {{"first", "First", true}, {"second", "Second", false}}, {}, false, "", {"second"}},
        {"after the last comes the first visible song",
         {{"zero", "Zero", true}, {"first", "First", true}}, {"zero"}, false, "zero", {}},
        {"the song is not visible: the first visible one",
         {{"zero", "Zero", false}, {"other", "Other", true}}, {"zero"}, false, "zero", {"zero"}},
        {"one visible song plays again", {{"first", "First", true}}, {}, false, "first", {}},
        {"no song is visible: autoplay goes off", {}, {}, false, "", {}},
        {"switched on during the first song: chosen at its end",
         {{"first", "First", true}, {"second", "Second", false}}, {"second"}, true, "second", {}},
        {"switched on during the first song, the next not ready",
         {{"first", "First", true}, {"second", "Second", false}}, {}, true, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case gets a fresh player by running the fixture's own steps by hand. The calls
        // stay paired: the framework's SetUp is closed by the first TearDown here, and the last
        // SetUp by the framework's TearDown. The fake song list is replaced between the two.
        TearDown();
        songs = FakeVisibleSongs();
        SetUp();
        LoadSong("first", "one-second.mp4");
        for (const std::string& name : c.loaded) LoadSong(name, "one-second.mp4");
        songs.visible = c.visible;
        // The switch is set before the song is asked for, because the next song is chosen and
        // fetched while the first one starts.
        player.autoPlayToggle->SetIsOn(!c.switchOnDuringTheSong);
        player.setter->SetVideoAndPlay("first", "First");
        ASSERT_TRUE(RunUntilPlaying());
        if (c.switchOnDuringTheSong) player.autoPlayToggle->SetIsOn(true);
        EXPECT_EQ(songs.downloads, c.downloads);
        // A player that has already closed no longer reaches the end of a clip, so a stopped video
        // ends the wait too.
        ASSERT_TRUE(RunUntil([&] { return Video().Time() >= Video().Length() - 1e-9 || !Video().IsPlaying(); }));
        Engine::RunFrames(2);
        if (c.next.empty()) {
            // The end of the clip reaches the player once the decoder has said so, which a loaded
            // machine may take more than two frames to do.
            EXPECT_TRUE(RunUntil([&] { return CatalogueShown(); }));
            EXPECT_FALSE(player.autoPlayToggle->IsOn()) << "the child sees autoplay off";
            EXPECT_FALSE(PlayerShown());
            continue;
        }
        EXPECT_TRUE(player.autoPlayToggle->IsOn());
        // A time below 0.5 tells a new start from the end of the first song. Where the only
        // visible song plays again, the clip's name could not show the difference.
        ASSERT_TRUE(RunUntil([&] { return Video().IsPlaying() && Video().Time() > 0 && Video().Time() < 0.5; }));
        EXPECT_TRUE(PlayerShown());
        EXPECT_EQ(Video().Clip()->name, c.next);
        // Every row that expects a next song lists it among the visible ones, so the search always
        // finds an entry.
        const auto shown = std::find_if(c.visible.begin(), c.visible.end(), [&](const AutoplaySong& s) { return s.fileName == c.next; });
        EXPECT_EQ(Label("AboveTap/Title"), shown->name);
    }
}

TEST_F(SongPlayerTest, OnlyTheLatestOfTwoQuickTapsPlays) {
    LoadSong("songa");
    LoadSong("songb", "one-second.mp4");
    songs.visible = {{"songa", "Song A", true}, {"songb", "Song B", true}, {"songc", "Song C", false}};
    player.autoPlayToggle->SetIsOn(true);
    player.setter->SetVideoAndPlay("songa", "Song A");
    // One frame in between lets the first request get under way, so the second really overlaps it.
    Engine::RunFrame();
    player.setter->SetVideoAndPlay("songb", "Song B");
    ASSERT_TRUE(RunUntilPlaying());
    // Ten further frames give a late result of the first request the chance to take over the
    // screen, which it must not do.
    Engine::RunFrames(10);
    EXPECT_EQ(Video().Clip()->name, "songb");
    EXPECT_EQ(Label("AboveTap/Title"), "Song B");
    EXPECT_EQ(Label("UnderBar/allTime"), "00:01");
    EXPECT_EQ(songs.downloads, std::vector<std::string>{"songc"}) << "the steps after preparing ran once, for the latest tap";
    // Both taps are recorded although only the later one plays.
    ASSERT_EQ(player.setter->Requests().size(), 2u);
    EXPECT_EQ(player.setter->Requests().back().showingName, "Song B");
}

// A storage strategy whose running download is a stored copy opened while its check reads.
class CheckingStrategy : public IAssetbundleInfo {
public:
    // Sets the bundle that the running download reports as being checked; a null pointer ends the
    // check. The other members give the plainest answer, and the tasks finish at once.
    void Checking(std::shared_ptr<Bundle> bundle) { download->bundleBeingChecked = std::move(bundle); }
    void ClearCache() override {}
    bool ClearCachedVersion(const std::string&, const std::string&) override { return false; }
    Task DownloadAssetbundle(std::string, std::string) override { co_return; }
    Task CheckAssetbundleSize(std::string, std::string, std::shared_ptr<AssetbundleOperation>) override { co_return; }
    bool IsDownloaded(const std::string&, const std::string&) override { return true; }
    std::optional<std::int64_t> StoredSize(const std::string&, const std::string&) override { return 0; }
};

// A song asked for while its stored bundle is checked is prepared meanwhile and never shown from
// the unchecked copy: once that same bundle is loaded it shows in the same call, its first picture
// decoded already; a copy that fails the check is let go, and the copy fetched again (another
// bundle over the same file) is prepared afresh.
TEST_F(SongPlayerTest, ASongPreparedWhileItsBundleIsCheckedShowsOnlyOnceThatBundleIsLoaded) {
    // The last two verdicts differ in timing. In one a frame passes after the failed check, so the
    // old copy is dropped first; in the other the new copy arrives while the old one is still
    // held, and the player must notice that it is a different bundle under the same name.
    enum class Verdict { Passes, FailsAndIsFetchedAgain, FetchedAgainBeforeLettingGo };
    for (Verdict verdict : {Verdict::Passes, Verdict::FailsAndIsFetchedAgain, Verdict::FetchedAgainBeforeLettingGo}) {
        SCOPED_TRACE(static_cast<int>(verdict));
        player.setter->ReleaseSong();
        LoadSong("songa");
        // The shared pointer keeps the bundle alive after it is taken off the list of loaded ones,
        // so the same object can come back when the check passes.
        const std::shared_ptr<Bundle> stored = manager->assetBundles.at("songa");
        manager->assetBundles.erase("songa");
        auto strategy = std::make_shared<CheckingStrategy>();
        strategy->Checking(stored);
        manager->assetbundleInfo = strategy;
        // Together with isDone false this makes the manager look as if it were still busy with
        // this very song.
        manager->bundleName = "songa";
        manager->isDone = false;

        player.setter->PrepareWhileChecked("songa");
        ASSERT_TRUE(Video().Clip());
        ASSERT_TRUE(RunUntil([&] { return Video().IsPrepared() && Picture().Shown(); }));
        Engine::RunFrames(3);
        EXPECT_FALSE(PlayerShown()) << "nothing of an unchecked copy is shown";
        EXPECT_TRUE(CatalogueShown());
        EXPECT_TRUE(player.setter->HoldsSong("songa"));

        strategy->Checking(nullptr);
        manager->isDone = true;
        if (verdict == Verdict::Passes) {
            manager->assetBundles["songa"] = stored;
            // Kept for comparison: the same picture after the song is asked for means that the
            // work done during the check was used.
            const auto firstPicture = Picture().Shown();
            player.setter->SetVideoAndPlay("songa", "Song A");
            EXPECT_TRUE(PlayerShown()) << "shown in the call that asks for it";
            EXPECT_LT(Picture().color.r, 0.1f) << "from black, even when the frame's updates have run";
            EXPECT_EQ(Picture().Shown(), firstPicture) << "no second preparation";
            EXPECT_EQ(Label("AboveTap/Title"), "Song A");
            ASSERT_TRUE(RunUntilPlaying());
            continue;
        }
        if (verdict == Verdict::FailsAndIsFetchedAgain) {
            Engine::RunFrame();
            EXPECT_FALSE(Video().Clip()) << "the copy that failed is let go";
            EXPECT_FALSE(player.setter->HoldsSong("songa"));
        }
        LoadSong("songa");  // the copy fetched again
        // Confirms that loading again made a new bundle object; with the same one the rest would
        // only repeat the first verdict.
        ASSERT_NE(manager->assetBundles.at("songa"), stored);
        player.setter->SetVideoAndPlay("songa", "Song A");
        EXPECT_FALSE(PlayerShown()) << "prepared afresh from the copy fetched again";
        ASSERT_TRUE(RunUntilPlaying());
        EXPECT_TRUE(PlayerShown());
    }
}

// A press on a loaded song's card prepares it out of sight; the tap that ends the press shows it
// at once, and a press that ends without a tap (a drag, a release elsewhere) lets it go.
TEST_F(SongPlayerTest, APressPreparesASongThatItsTapShowsAtOnce) {
    LoadSong("songa");
    for (bool tapped : {true, false}) {
        SCOPED_TRACE(tapped ? "tapped" : "dragged away");
        player.setter->ReleaseSong();
        player.setter->PrepareOnPress("songa");
        ASSERT_TRUE(RunUntil([&] { return Video().IsPrepared() && Picture().Shown(); }));
        EXPECT_FALSE(PlayerShown());
        // The press ends before the tap asks for the song, with no frame in between. The end of a
        // press must therefore not drop the song at once: the tap in the same frame still has to
        // find it prepared, and only the next frame lets it go.
        player.setter->PressEnded("songa");
        if (tapped) {
            player.setter->SetVideoAndPlay("songa", "Song A");
            EXPECT_TRUE(PlayerShown()) << "shown in the call that asks for it";
            ASSERT_TRUE(RunUntilPlaying());
        } else {
            Engine::RunFrame();
            EXPECT_FALSE(Video().Clip()) << "let go once the press ended untapped";
            EXPECT_FALSE(PlayerShown());
        }
    }
}

TEST_F(SongPlayerTest, BackWhilePreparingKeepsTheCatalogue) {
    LoadSong("songa");
    player.setter->SetVideoAndPlay("songa", "Song A");
    // No frame has run since the request, so this arrives while the clip is still being prepared.
    player.setter->SwitchVideo(false, true);  // what the back button does
    Engine::RunFrames(30);
    EXPECT_TRUE(RunUntil([&] { return !Video().IsPlaying(); }));
    // Frames can pass faster than a decoder works. The 2 ms pauses add at least 120 ms of real
    // time, in which a preparation that finishes late could still open the player.
    for (int i = 0; i < 60; ++i) {
        Engine::RunFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_FALSE(Video().IsPlaying());
    EXPECT_TRUE(CatalogueShown());
    EXPECT_FALSE(PlayerShown());
}

TEST_F(SongPlayerTest, ASongWithoutALoadedBundleChangesNothing) {
    player.setter->SetVideoAndPlay("missing", "Missing");
    Engine::RunFrames(5);
    EXPECT_FALSE(Video().Clip().has_value());
    EXPECT_TRUE(CatalogueShown());
    EXPECT_FALSE(PlayerShown());
}

// A song whose clip cannot be played never leaves the child on a still or black picture: one that
// cannot be opened leaves the catalogue as it was; one that breaks off once shown returns to it
// with the controls hidden, as its end would.
TEST_F(SongPlayerTest, ABrokenClipLeavesOrReturnsToTheCatalogue) {
    // The damaged clips are made from a sound one, so each fails for the damage alone. The first
    // half of the file still opens and shows, then breaks off.
    const std::string three = ReadAll(Clip("three-seconds.mp4"));
    std::string sizesDamaged = three;
    ASSERT_TRUE(DamageSampleSizes(sizesDamaged));
    const struct {
        const char* what;
        std::string bytes;
        bool shown;  // prepared, before it breaks off
    } cases[] = {
        {"not a video", "These are notes, not a video.\n", false},
        {"truncated in the middle", three.substr(0, three.size() / 2), true},
        {"sample sizes damaged: opens, shows no picture", sizesDamaged, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path clip = folder / "broken.mp4";
        // Written in binary mode so that no byte is altered on the way to the file.
        std::ofstream(clip, std::ios::binary).write(c.bytes.data(), static_cast<std::streamsize>(c.bytes.size()));
        LoadSong("broken", clip.string());
        int errors = 0;
        // The handler holds a reference to this round's counter, so it is removed at the end of
        // the round, before the counter goes out of scope.
        const HandlerId counting = Video().errorReceived.Add([&errors](VideoPlayer*, const std::string&) { ++errors; });
        bool shown = false;
        player.setter->SetVideoAndPlay("broken", "Broken");
        ASSERT_TRUE(RunUntil([&] {
            // Remembered as it happens, because the player has closed again by the time the result
            // is compared. Bringing up the controls here gives the later check that they are
            // hidden something to prove.
            if (PlayerShown() && !shown) {
                shown = true;
                Controls().AnimateUI(true);
            }
            return errors > 0;
        }));
        EXPECT_EQ(shown, c.shown);
        Engine::RunFrames(30);
        EXPECT_TRUE(CatalogueShown());
        EXPECT_FALSE(PlayerShown());
        EXPECT_FALSE(Controls().IsUiOn());
        EXPECT_FALSE(Video().IsPlaying());
        // Still one after 30 more frames, so a broken clip reports its error once and is not tried
        // again.
        EXPECT_EQ(errors, 1);
        Video().errorReceived.Remove(counting);
    }
    // The next song plays as ever.
    LoadSong("songa", "one-second.mp4");
    player.setter->SetVideoAndPlay("songa", "Song A");
    ASSERT_TRUE(RunUntilPlaying());
    EXPECT_TRUE(PlayerShown());
}

TEST_F(SongPlayerTest, TappingThePlayingSongAgainStartsItFromTheBeginning) {
    for (const bool autoplay : {false, true}) {
        SCOPED_TRACE(autoplay ? "autoplay on: replay" : "autoplay off: prepared again");
        LoadSong("songa");
        songs.visible = {{"songa", "Song A", true}};
        player.autoPlayToggle->SetIsOn(autoplay);
        player.setter->SetVideoAndPlay("songa", "Song A");
        // Past 1.0 the three-second song is well under way. A later time below 0.5 can then only
        // come from a new start.
        ASSERT_TRUE(RunUntil([&] { return Video().IsPlaying() && Video().Time() > 1.0; }));
        player.setter->SetVideoAndPlay("songa", "Song A");
        ASSERT_TRUE(RunUntil([&] { return Video().IsPlaying() && Video().Time() > 0 && Video().Time() < 0.5; }));
        EXPECT_TRUE(PlayerShown());
        EXPECT_EQ(Label("AboveTap/Title"), "Song A");
        // Closes the player, so that the next round begins from the catalogue and not from a song
        // still playing.
        player.setter->SwitchVideo(false, false);
    }
}
}  // namespace
