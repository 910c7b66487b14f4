// The player's controls over a playing song: the time texts, play/pause, the seek bar under a real
// pointer, showing and hiding by taps on the video, and the back button.

#include "PlayerFixture.h"

#include "engine/automation/PointerActions.h"
#include "engine/widgets/Animator.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Slider.h"
#include "songs/VideoSlider.h"
#include "songs/VideoTouch.h"

namespace {
// Adds shortcuts for the seek bar and the play button to the player fixture. The tests start a
// song with PlaySong and then press through PointerActions or call the controls directly, checking
// the video's state and the widgets side by side.
class PlayerControlsTest : public PlayerFixture {
protected:
    // The bundle has to be in the manager's table before the setter asks for the song. It returns
    // once the video's time has passed zero, so the tests can compare times from there.
    void PlaySong() {
        LoadSong("songa");
        player.setter->SetVideoAndPlay("songa", "Song A");
        ASSERT_TRUE(RunUntilPlaying());
    }
    // Shows the controls and lets their animation finish.
    void ShowControls() {
        // The 30 frames are half a second at the fixture's 1/60 step. A press sent earlier would
        // aim at controls that are still sliding in.
        Controls().AnimateUI(true);
        Engine::RunFrames(30);
    }
    Slider& SeekBar() const { return *player.root->Find("Controls/UnderBar/SeekBar")->GetComponent<Slider>(); }
    // The sprites carry no picture in these tests, only the names given in the fixture's SetUp, so
    // the name tells which action the button offers.
    const std::string& PlayButtonPicture() const {
        return player.root->Find("Controls/UnderBar/PlayButton")->GetComponent<Image>()->sprite->name;
    }
};

TEST_F(PlayerControlsTest, TimesAreWholeMinutesAndSecondsOfAtLeastTwoDigits) {
    // Fractions are cut off, not rounded: 65.9 becomes 65 seconds, which is 1 minute and 5
    // seconds. Minutes do not roll over into hours, so 6000 seconds give a three-digit 100, and a
    // negative time shows as zero.
    const struct {
        double seconds;
        const char* text;
    } cases[] = {{0, "00:00"}, {59.99, "00:59"}, {65.9, "01:05"}, {3600, "60:00"}, {6000, "100:00"}, {-0.5, "00:00"}};
    for (const auto& c : cases) EXPECT_EQ(VideoController::ConvertToTimeText(c.seconds), c.text) << c.seconds;
}

TEST_F(PlayerControlsTest, ThePlayButtonPausesAndPlaysAndShowsWhichItWillDo) {
    PlaySong();
    EXPECT_EQ(PlayButtonPicture(), "pause");
    EXPECT_GE(RectTransform::RectOf(*player.root->Find("Controls/UnderBar/PlayButton")).y, RectTransform::referenceHeight)
        << "hidden controls are below the screen";
    ShowControls();
    ASSERT_TRUE(PointerActions::Click("PlayerCanvas/Controls/UnderBar/PlayButton").IsOk());
    EXPECT_FALSE(Video().IsPlaying());
    EXPECT_EQ(PlayButtonPicture(), "play");
    const double pausedAt = Video().Time();
    Engine::RunFrames(20);
    // An exact comparison is right here, since a paused video's time must not move at all during
    // the 20 frames.
    EXPECT_EQ(Video().Time(), pausedAt);
    ASSERT_TRUE(PointerActions::Click("PlayerCanvas/Controls/UnderBar/PlayButton").IsOk());
    EXPECT_TRUE(Video().IsPlaying());
    EXPECT_EQ(PlayButtonPicture(), "pause");
}

TEST_F(PlayerControlsTest, TheElapsedTimeAndTheSeekBarFollowOnlyWhileTheControlsAreShown) {
    int listenerCalls = 0;
    SeekBar().onValueChanged.Add([&](float) { ++listenerCalls; });
    PlaySong();
    // At 1.2 seconds a refreshed label would already read 00:01, so 00:00 shows that the hidden
    // controls were left alone.
    ASSERT_TRUE(RunUntil([&] { return Video().Time() > 1.2; }));
    EXPECT_EQ(Label("UnderBar/remainTime"), "00:00") << "hidden: not refreshed";
    EXPECT_EQ(SeekBar().Value(), 0);
    ShowControls();
    // Waiting until 2.2 leaves 0.2 seconds after the second mark, room for two refreshes, so the
    // label must have changed to 00:02.
    ASSERT_TRUE(RunUntil([&] { return Video().Time() > 2.2; }));  // the label refreshes ten times a second
    EXPECT_EQ(Label("UnderBar/remainTime"), "00:02");
    EXPECT_NEAR(SeekBar().Value(), Video().Time() / Video().Length(), 0.02);
    EXPECT_EQ(listenerCalls, 0) << "the player moves the bar without its listeners";
}

TEST_F(PlayerControlsTest, OnlyReleasingTheSeekBarSeeksPlayingOrPaused) {
    PlaySong();
    ShowControls();
    const struct {
        const char* what;
        bool paused;
        // A quarter of the bar is 175 units, which makes its whole travel 700. From the middle,
        // +175 lands on 0.5 + 0.25 = 0.75 and -175 on 0.25.
        float dx;  // from the middle of the bar, where the finger goes down
        float fraction;
    } cases[] = {{"playing, to three quarters", false, 175, 0.75f}, {"paused, to a quarter", true, -175, 0.25f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.paused) Controls().ClickPlayButton();
        // Calls the slider's handler directly, so the bar is held without being moved. The
        // matching release comes before the real drag, which starts a touch of its own.
        player.slider->OnPointerDown({});
        const double before = Video().Time();
        Engine::RunFrames(10);
        EXPECT_TRUE(player.slider->IsTouching());
        EXPECT_EQ(Video().IsPlaying(), !c.paused) << "holding the bar leaves playing as it was";
        if (!c.paused) { EXPECT_GT(Video().Time(), before) << "and does not seek"; }
        player.slider->OnPointerUp({});
        ASSERT_TRUE(PointerActions::Drag("PlayerCanvas/Controls/UnderBar/SeekBar", c.dx, 0, 4).IsOk());
        // For the three-second clip, three quarters is about 2.25 seconds. The expected time is
        // worked out from the controller's total, so it follows the clip's real length.
        EXPECT_NEAR(Video().Time(), c.fraction * Controls().TotalTime(), 0.05);
        EXPECT_FALSE(player.slider->IsTouching());
        EXPECT_EQ(Video().IsPlaying(), !c.paused);
        Engine::RunFrames(10);
        // The tolerance allows for playing on: ten frames are 0.167 seconds, about 0.056 of a
        // three-second clip.
        EXPECT_NEAR(SeekBar().Value(), c.fraction, 0.06) << "the bar stays where the finger left it";
    }
}

TEST_F(PlayerControlsTest, ATapOnTheBigVideoTogglesTheControlsOnceTheyStopMoving) {
    PlaySong();
    Engine::RunFrames(30);
    ASSERT_FALSE(Controls().IsUiOn());
    ASSERT_TRUE(PointerActions::Click("PlayerCanvas/VideoTouch").IsOk());
    EXPECT_TRUE(Controls().IsUiOn());
    // No frames are run on purpose between this tap and the one before, so it falls inside the
    // slide-in. The 30 frames further down let the slide finish, and the same tap then counts.
    ASSERT_TRUE(PointerActions::Click("PlayerCanvas/VideoTouch").IsOk());
    EXPECT_TRUE(Controls().IsUiOn()) << "a tap while they still slide in is ignored";
    Engine::RunFrames(30);
    ASSERT_TRUE(PointerActions::Click("PlayerCanvas/VideoTouch").IsOk());
    EXPECT_FALSE(Controls().IsUiOn());
    Engine::RunFrames(30);

    player.touch->StopAndSmaller();
    EXPECT_FALSE(Video().IsPlaying());
    Engine::RunFrames(30);
    ASSERT_TRUE(PointerActions::Click("PlayerCanvas/VideoTouch").IsOk());
    EXPECT_FALSE(Controls().IsUiOn()) << "a tap on the small video does nothing";
    player.touch->PlayAndBigger();
    Engine::RunFrames(30);
    EXPECT_TRUE(Video().IsPlaying());
    ASSERT_TRUE(PointerActions::Click("PlayerCanvas/VideoTouch").IsOk());
    EXPECT_TRUE(Controls().IsUiOn());

    // A fifth of 720 is 144, and the limit itself is outside: 143 belongs to the controller area
    // and 144 does not.
    EXPECT_TRUE(player.touch->IsClickedControllerArea(143));
    EXPECT_FALSE(player.touch->IsClickedControllerArea(144)) << "the bottom fifth of 720 pixels";
}

TEST_F(PlayerControlsTest, TheControlsAreLargeEnoughForASmallChildAndNothingCoversThem) {
    PlaySong();
    ShowControls();
    const struct {
        const char* path;
        float smallest;  // reference units (1280x720) on either side
    } cases[] = {{"UnderBar/PlayButton", 100}, {"UnderBar/SeekBar", 50}, {"UnderBar/AutoPlayToggle", 100},
                 {"AboveTap/BackButton", 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string path = std::string("PlayerCanvas/Controls/") + c.path;
        auto target = PointerActions::Find(path);
        ASSERT_TRUE(target) << target.Error();
        const Rect rect = RectTransform::RectOf(*target->object);
        // The shorter side decides, so a wide but thin control does not pass on its width alone.
        EXPECT_GE(std::min(rect.width, rect.height), c.smallest);
        EXPECT_GE(rect.x, 0);
        EXPECT_LE(rect.x + rect.width, RectTransform::referenceWidth);
    }
    EXPECT_GE(RectTransform::RectOf(*player.root->Find("Controls/UnderBar/SeekBar")).width, 500) << "a long bar to aim at";
    // The click goes through the real pointer path, so the toggle changes only if nothing lying
    // above it takes the press.
    ASSERT_FALSE(player.autoPlayToggle->IsOn());
    ASSERT_TRUE(PointerActions::Click("PlayerCanvas/Controls/UnderBar/AutoPlayToggle").IsOk());
    EXPECT_TRUE(player.autoPlayToggle->IsOn());
}

TEST_F(PlayerControlsTest, BackReturnsToTheCatalogueWithTheControlsHidden) {
    PlaySong();
    ShowControls();
    ASSERT_TRUE(PointerActions::Click("PlayerCanvas/Controls/AboveTap/BackButton").IsOk());
    EXPECT_TRUE(CatalogueShown());
    EXPECT_FALSE(PlayerShown());
    EXPECT_FALSE(Controls().IsUiOn());
    EXPECT_FALSE(Video().IsPlaying());
    // A total of zero shows that the song was let go of and not just paused.
    EXPECT_EQ(Controls().TotalTime(), 0);
}
}  // namespace
