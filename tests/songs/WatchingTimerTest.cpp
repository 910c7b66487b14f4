// The watching timer with the real song player: the rule of when the time is up, counting while a
// song plays, a song never cut at the limit (a long one faded), autoplay held back, the break screen,
// the settings kept across a restart, and a new day. The local clock is set and runs on with the
// fixed-step frames.
#include "PlayerFixture.h"

#include "app/CONFIGIDX.h"
#include "engine/widgets/Button.h"
#include "app/ConfigPlayerPrefs.h"
#include "engine/platform/LocalClock.h"
#include "engine/storage/Preferences.h"
#include "scenes/TimerLayout.h"
#include "songs/BreakScreen.h"
#include "songs/WatchingTimer.h"
#include "ui/KidLockPopup.h"

#include <nlohmann/json.hpp>

namespace {
LocalDateTime At(const std::string& text) {
    const auto moment = LocalClock::Parse(text);
    EXPECT_TRUE(moment) << text;
    return moment.value_or(LocalDateTime{});
}
}  // namespace

TEST(WatchingTimerRuleTest, TheTimeIsUpByTheDaysMinutesOrInTheBedtimeNight) {
    constexpr int none = WatchingTimer::noBedtime;
    struct Case {
        int limit, bedtime;
        double watched;
        int minuteOfDay;
        bool up;
    } cases[] = {
        {0, none, 1e6, 12 * 60, false},              // off: never
        {15, none, 15 * 60 - 0.5, 12 * 60, false},    // half a second left
        {15, none, 15 * 60, 12 * 60, true},           // exactly the limit
        {60, 20 * 60, 0, 19 * 60 + 59, false},        // a minute before bedtime
        {60, 20 * 60, 0, 20 * 60, true},              // at bedtime
        {0, 20 * 60, 0, 2 * 60, true},                // after midnight, still night
        {0, 20 * 60, 0, 6 * 60, false},               // morning
        {0, 60, 0, 0, false},                         // a bedtime after midnight: not before it
        {0, 60, 0, 3 * 60, true},
        {0, 60, 0, 23 * 60, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WatchingTimer::TimeIsUp(c.limit, c.bedtime, c.watched, c.minuteOfDay), c.up)
            << c.limit << " min, bedtime " << c.bedtime << ", watched " << c.watched << " at " << c.minuteOfDay;
}

TEST(LocalClockTest, ParsesLocalTimesAndRefusesImpossibleOnes) {
    const LocalDateTime leap = At("2024-02-29T23:59:58");
    EXPECT_EQ(leap.DateText(), "2024-02-29");
    EXPECT_EQ(LocalClock::FromSeconds(LocalClock::SecondsOf(leap) + 2).DateText(), "2024-03-01");
    EXPECT_EQ(At("1969-12-31T23:00").hour, 23) << "before 1970 too";
    for (const char* bad : {"2023-02-29T10:00", "2024-04-31T10:00", "2024-01-01 10:00", "2024-01-01T24:00",
                            "2024-01-01T10:00:61", "2024-01-01T10:00x", "tomorrow"})
        EXPECT_FALSE(LocalClock::Parse(bad)) << bad;
}

class WatchingTimerTest : public PlayerFixture {
protected:
    void SetUp() override {
        Preferences::CloseInstance();
        PlayerFixture::SetUp();
        LocalClock::Set(At("2026-05-01T12:00"));
        LoadSong("first");
        LoadSong("second");
        songs.visible = {{"first", "First", true}, {"second", "Second", true}};
        BuildTimer();
    }
    void TearDown() override {
        PlayerFixture::TearDown();
        LocalClock::Reset();
        Preferences::CloseInstance();
        KidLockPopup::kidsUnlock = nullptr;
    }

    void BuildTimer() {
        SceneObject& buttons = SceneObject::Create("Buttons");
        openButton = &buttons.AddComponent<Button>();
        timer = &TimerLayout::Build(*openButton, player.setter, "Parents");
        screen = timer->breakScreen.Get();
        Engine::RunFrame();
    }
    // A restart of the scene: the timer and its screens go, new ones read the settings store.
    void RebuildTimer() {
        SceneObject::Destroy(&timer->Object());
        SceneObject::Destroy(&screen->Object());
        Engine::RunFrame();
        BuildTimer();
    }
    static void Frames(int count) {
        for (int i = 0; i < count; ++i) Engine::RunFrame();
    }

    Button* openButton = nullptr;
    WatchingTimer* timer = nullptr;
    BreakScreen* screen = nullptr;
};

TEST_F(WatchingTimerTest, AtTheLimitTheSongPlaysToItsEndThenOnlyTheBreakScreenIsLeft) {
    timer->SetLimitMinutes(15);
    ConfigPlayerPrefs::setInt(CONFIGIDX::TIMER_WATCHED_SECONDS, 15 * 60 - 1);  // one second left
    RebuildTimer();
    player.autoPlayToggle->SetIsOn(true);
    player.setter->SetVideoAndPlay("first", "First");
    ASSERT_TRUE(RunUntilPlaying());

    ASSERT_TRUE(RunUntil([&] { return timer->IsLocked(); }));
    EXPECT_TRUE(Video().IsPlaying()) << "the song is not cut at the limit";
    EXPECT_FALSE(screen->IsShown());
    double latest = 0;
    ASSERT_TRUE(RunUntil([&] {
        latest = std::max(latest, Video().Time());
        return !PlayerShown();
    }));
    EXPECT_GE(latest + 0.1, 3.0) << "it played to its end";
    Frames(2);
    EXPECT_TRUE(screen->IsShown());
    EXPECT_EQ(player.setter->Requests().size(), 1u) << "autoplay did not start the next song";

    // A tap on a song (or anything) starts nothing; a tap on the picture only sounds.
    player.setter->SetVideoAndPlay("second", "Second");
    Frames(3);
    EXPECT_FALSE(PlayerShown());
    screen->tapCatcher->Press();
    EXPECT_EQ(screen->Taps(), 1);
    EXPECT_TRUE(screen->IsShown());

    nlohmann::ordered_json state;
    timer->Describe(state);
    EXPECT_EQ(state["limitMinutes"], 15);
    EXPECT_EQ(state["locked"], true);
    EXPECT_GE(state["watchedSeconds"].get<double>(), 15 * 60.0);
    EXPECT_TRUE(state["bedtime"].is_null());

    // A grown-up turns the limit off: the break screen goes and songs play again.
    timer->SetLimitMinutes(0);
    Frames(1);
    EXPECT_FALSE(screen->IsShown());
    player.setter->SetVideoAndPlay("second", "Second");
    EXPECT_TRUE(RunUntilPlaying());
}

TEST_F(WatchingTimerTest, ALongSongIsFadedOutAtTheLimitInsteadOfPlayedToItsEnd) {
    timer->longSongSeconds = 2;  // the three-second clip counts as long
    timer->SetLimitMinutes(15);
    ConfigPlayerPrefs::setInt(CONFIGIDX::TIMER_WATCHED_SECONDS, 15 * 60);
    RebuildTimer();
    timer->longSongSeconds = 2;
    timer->fadeOutSeconds = 1;
    timer->SetLimitMinutes(0);
    player.setter->SetVideoAndPlay("first", "First");
    ASSERT_TRUE(RunUntilPlaying());
    timer->SetLimitMinutes(15);  // the limit is reached now, at the song's start

    float darkest = 1;
    double latest = 0;
    ASSERT_TRUE(RunUntil([&] {
        darkest = std::min(darkest, Picture().color.r);
        latest = std::max(latest, Video().Time());
        return !PlayerShown();
    }));
    EXPECT_LT(latest, 2.5) << "ended before the clip's end";
    EXPECT_LT(darkest, 0.2f) << "faded to black first";
    Frames(1);
    EXPECT_TRUE(screen->IsShown());
}

TEST_F(WatchingTimerTest, WatchingTimeCountsOnlyWhileASongPlaysAndOutlivesARestartMidSong) {
    timer->SetLimitMinutes(30);
    timer->SetBedtime(20 * 60 + 30);
    Frames(120);
    EXPECT_EQ(timer->WatchedSeconds(), 0) << "nothing plays";

    player.setter->SetVideoAndPlay("first", "First");
    ASSERT_TRUE(RunUntil([&] { return timer->WatchedSeconds() >= 1.5; }));
    RebuildTimer();  // mid-song
    EXPECT_NEAR(timer->WatchedSeconds(), 1, 0.05) << "whole seconds are kept (and one frame counted since)";
    EXPECT_EQ(timer->LimitMinutes(), 30);
    EXPECT_EQ(timer->BedtimeMinute(), 20 * 60 + 30);
    EXPECT_FALSE(timer->IsLocked());

    // A tampered value reads as the default, as every setting.
    player.setter->ReleaseSong();
    Frames(1);
    ASSERT_TRUE(Preferences::Instance().SetInt(CONFIGIDXName(CONFIGIDX::TIMER_WATCHED_SECONDS), 5));
    RebuildTimer();
    EXPECT_EQ(timer->WatchedSeconds(), 0);
}

TEST_F(WatchingTimerTest, ANewLocalDayStartsTheWatchingTimeAgainAndBedtimeHoldsUntilMorning) {
    timer->SetLimitMinutes(15);
    timer->SetBedtime(21 * 60);
    ConfigPlayerPrefs::setInt(CONFIGIDX::TIMER_WATCHED_SECONDS, 15 * 60);
    LocalClock::Set(At("2026-05-01T23:59:58"));
    RebuildTimer();
    EXPECT_TRUE(screen->IsShown());

    Frames(3 * 60);  // past midnight: a new day, but still the bedtime night
    EXPECT_EQ(timer->WatchedSeconds(), 0);
    EXPECT_TRUE(screen->IsShown());
    nlohmann::ordered_json state;
    timer->Describe(state);
    EXPECT_EQ(state["date"], "2026-05-02");
    EXPECT_EQ(state["bedtime"], "21:00");

    LocalClock::Set(At("2026-05-02T05:59:58"));
    Frames(3 * 60);
    EXPECT_FALSE(timer->IsLocked());
    EXPECT_FALSE(screen->IsShown()) << "morning";
}

TEST_F(WatchingTimerTest, OnlyTheKidLockLeadsFromTheBreakScreenToTheTimerPage) {
    timer->SetBedtime(19 * 60);
    LocalClock::Set(At("2026-05-01T19:30"));
    Frames(2);
    ASSERT_TRUE(screen->IsShown());
    screen->parentsButton->Press();
    ASSERT_TRUE(KidLockPopup::kidsUnlock);
    KidLockPopup::kidsUnlock(false);  // closed without passing
    EXPECT_FALSE(timer->IsOpen());
    screen->parentsButton->Press();
    KidLockPopup::kidsUnlock(true);
    EXPECT_TRUE(timer->IsOpen());

    timer->bedtimeButtons[0]->Press();  // "Off"
    Frames(1);
    EXPECT_FALSE(screen->IsShown());
    EXPECT_EQ(ConfigPlayerPrefs::getString(CONFIGIDX::TIMER_BEDTIME), "");
}
