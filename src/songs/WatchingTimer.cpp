/*
 * Adds up the time songs play each day and holds songs back once a daily limit or a bedtime is
 * reached. Update drives it: it starts a new day if needed, counts the frame, works out `locked`
 * and lets FollowTheLimit end the song or show the break screen. VideoSetter gets the same verdict
 * through the mayStartSong callback that OnCreate installs, so autoplay stops too. Limit, bedtime,
 * count and date are kept in ConfigPlayerPrefs and read back by Load. The remaining methods fill
 * the settings page, which opens after a parents' check.
 */
#include "songs/WatchingTimer.h"

#include "app/ConfigPlayerPrefs.h"
#include "common/CommonExtension.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/platform/LocalClock.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"
#include "songs/BreakScreen.h"
#include "songs/VideoSetter.h"
#include "ui/KidLockPopup.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace {
constexpr Color chosenFace{1.0f, 0.7f, 0.25f, 1};
constexpr Color otherFace{1, 1, 1, 1};
constexpr Color chosenInk{1, 1, 1, 1};
constexpr Color otherInk{0.2f, 0.18f, 0.3f, 1};

// Fills in the first "{0}", which is 3 characters long: "{0} min" with "30" becomes "30 min". A
// text without the mark comes back unchanged.
std::string WithArgument(std::string text, const std::string& argument) {
    const auto at = text.find("{0}");
    if (at != std::string::npos) text.replace(at, 3, argument);
    return text;
}

// "HH:MM" to minutes of the day; noBedtime for anything else (also the empty text of "none").
int BedtimeFromText(const std::string& text) {
    int hour = -1, minute = -1, consumed = 0;
    // %n is not counted in sscanf's result, so 2 means both numbers were read. Comparing
    // `consumed` with the length refuses trailing text: "21:30" uses up all 5 characters, "21:30x"
    // leaves one over.
    if (std::sscanf(text.c_str(), "%2d:%2d%n", &hour, &minute, &consumed) != 2 || consumed != static_cast<int>(text.size()))
        return WatchingTimer::noBedtime;
    // %2d also accepts a sign, so "-1:30" gets this far and is refused here, as is "24:00".
    // "21:30" passes and gives 21 * 60 + 30 = 1290.
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59) return WatchingTimer::noBedtime;
    return hour * 60 + minute;
}

bool IsLimitChoice(int minutes) {
    return std::find(std::begin(WatchingTimer::limitChoices), std::end(WatchingTimer::limitChoices), minutes) !=
           std::end(WatchingTimer::limitChoices);
}
}  // namespace

// ---- the rule ----

bool WatchingTimer::TimeIsUp(int limit, int bedtime, double watched, int minuteOfDay) {
    // A limit of 0 means no limit. Reaching it exactly is enough: 30 minutes are up at 1800
    // seconds.
    if (limit > 0 && watched >= limit * 60.0) return true;
    if (bedtime == noBedtime) return false;
    // The bedtime night runs from bedtime to the morning, across midnight when bedtime is in the evening.
    if (bedtime >= morningMinute) return minuteOfDay >= bedtime || minuteOfDay < morningMinute;
    // A bedtime before morningMinute starts and ends its night on the same day, so both bounds
    // must hold; joined with "or" they would cover every minute of the day.
    return minuteOfDay >= bedtime && minuteOfDay < morningMinute;
}

// Both parts are padded to two digits: 1290 gives "21:30" and 65 gives "01:05", the form
// BedtimeFromText reads back.
std::string WatchingTimer::ClockText(int minuteOfDay) { return fmt::format("{:02}:{:02}", minuteOfDay / 60, minuteOfDay % 60); }

// ---- texts ----

std::string WatchingTimer::ButtonText() { return CommonExtension::LocalizedOr("TIMER_BUTTON", {"Timer", "타이머", "Minuteur", "Temporizador", "定时"}); }

std::string WatchingTimer::TitleText() {
    return CommonExtension::LocalizedOr("TIMER_TITLE", {"Watching time", "시청 시간", "Temps de visionnage", "Tiempo de ver", "观看时间"});
}

std::string WatchingTimer::LimitText() {
    return CommonExtension::LocalizedOr("TIMER_LIMIT", {"Minutes a day", "하루 시청 시간", "Minutes par jour", "Minutos al día", "每天的分钟数"});
}

std::string WatchingTimer::BedtimeText() {
    return CommonExtension::LocalizedOr("TIMER_BEDTIME", {"Bedtime", "잠자는 시간", "Heure du coucher", "Hora de dormir", "睡觉时间"});
}

std::string WatchingTimer::OffText() { return CommonExtension::LocalizedOr("TIMER_OFF", {"Off", "끄기", "Non", "No", "关"}); }

// The number goes in after the language is chosen, since each text has its own wording around
// "{0}".
std::string WatchingTimer::MinutesText(int minutes) {
    return WithArgument(CommonExtension::LocalizedOr("TIMER_MINUTES", {"{0} min", "{0}분", "{0} min", "{0} min", "{0} 分钟"}),
                        std::to_string(minutes));
}

std::string WatchingTimer::WatchedText(int minutes) {
    return WithArgument(CommonExtension::LocalizedOr("TIMER_WATCHED", {"Watched today: {0} min", "오늘 본 시간: {0}분",
                                                                       "Regardé aujourd'hui : {0} min",
                                                                       "Visto hoy: {0} min", "今天已看：{0} 分钟"}),
                        std::to_string(minutes));
}

// ---- lifecycle ----

void WatchingTimer::OnCreate() {
    // Comes first, so that limit, bedtime and count are in place before the callbacks below can
    // ask for them.
    Load();
    if (Button* button = openButton.Get()) button->onClick.Add(this, &WatchingTimer::OnClickOpen);
    if (Button* button = closeButton.Get()) button->onClick.Add(this, &WatchingTimer::Close);
    // The button lambdas below are not removed in OnDestroy; through the weak reference they do
    // nothing once the timer is gone.
    WeakRef<WatchingTimer> self = this;
    // Button i stands for limitChoices[i]; the shorter of the two lists ends the loop.
    for (std::size_t i = 0; i < limitButtons.size() && i < std::size(limitChoices); ++i)
        if (Button* button = limitButtons[i].Get())
            button->onClick.Add([self, minutes = limitChoices[i]] {
                if (WatchingTimer* timer = self.Get()) timer->SetLimitMinutes(minutes);
            });
    // There is one button more than there are choices: button 0 switches the bedtime off and
    // button i takes bedtimeChoices[i - 1], hence the <=.
    for (std::size_t i = 0; i < bedtimeButtons.size() && i <= std::size(bedtimeChoices); ++i)
        if (Button* button = bedtimeButtons[i].Get())
            button->onClick.Add([self, minute = i == 0 ? noBedtime : bedtimeChoices[i - 1]] {
                if (WatchingTimer* timer = self.Get()) timer->SetBedtime(minute);
            });
    if (VideoSetter* setter = player.Get())
        setter->mayStartSong = [self] {
            // IsLocked works the answer out at the moment a song asks, so it does not depend on
            // the last Update. With the timer gone, songs may start.
            WatchingTimer* timer = self.Get();
            return !timer || !timer->IsLocked();
        };
    if (BreakScreen* screen = breakScreen.Get())
        screen->onParentsPassed = [self] {
            if (WatchingTimer* timer = self.Get()) timer->Open();
        };
    if (SceneObject* shown = page.Get()) shown->SetActive(false);
}

void WatchingTimer::OnDestroy() {
    if (Button* button = openButton.Get()) button->onClick.Remove(this, &WatchingTimer::OnClickOpen);
    if (Button* button = closeButton.Get()) button->onClick.Remove(this, &WatchingTimer::Close);
    if (VideoSetter* setter = player.Get()) setter->mayStartSong = nullptr;
    if (BreakScreen* screen = breakScreen.Get()) screen->onParentsPassed = nullptr;
}

void WatchingTimer::Load() {
    const int limit = ConfigPlayerPrefs::getInt(CONFIGIDX::TIMER_LIMIT_MINUTES);
    // A stored number that is not one of the choices counts as no limit.
    limitMinutes = IsLimitChoice(limit) ? limit : 0;
    bedtimeMinute = BedtimeFromText(ConfigPlayerPrefs::getString(CONFIGIDX::TIMER_BEDTIME));
    watchedSeconds = std::max(0, ConfigPlayerPrefs::getInt(CONFIGIDX::TIMER_WATCHED_SECONDS));
    // Count compares against this, so the first write comes when the next whole second is reached.
    savedSeconds = static_cast<long long>(watchedSeconds);
    watchedDate = ConfigPlayerPrefs::getString(CONFIGIDX::TIMER_WATCHED_DATE);
    // Must follow the reading of count and date: a stored date other than today's clears the count
    // just loaded, while today's lets it go on after a restart.
    StartDayIfNew(LocalClock::Now().DateText());
    locked = TimeIsUp(limitMinutes, bedtimeMinute, watchedSeconds, LocalClock::Now().MinuteOfDay());
}

void WatchingTimer::Update() {
    // One reading of the clock serves both the date and the minute, so the two cannot fall on
    // different sides of midnight.
    const LocalDateTime now = LocalClock::Now();
    StartDayIfNew(now.DateText());
    // Counted after the change of day, so the first frame past midnight belongs to the new day. A
    // paused song adds nothing, because IsPlaying is false then.
    if (VideoSetter* setter = player.Get(); setter && setter->IsPlaying()) Count(Time::DeltaTime());
    locked = TimeIsUp(limitMinutes, bedtimeMinute, watchedSeconds, now.MinuteOfDay());
    FollowTheLimit();
    // The text is written only when the minute changes: 119 s and 60 s both show 1, 120 s shows 2.
    const int minutes = static_cast<int>(watchedSeconds / 60);
    if (IsOpen() && minutes != shownMinutes)
        if (Text* text = watchedText.Get()) text->text = WatchedText(shownMinutes = minutes);
}

bool WatchingTimer::IsAtRest() const {
    const VideoSetter* setter = player.Get();
    const BreakScreen* screen = breakScreen.Get();
    const bool songShown = setter && setter->IsShowingSong();
    // While a song is shown, or until the break screen's state agrees with `locked`, something is
    // still due to change.
    return !songShown && (!screen || screen->IsShown() == locked);
}

// ---- counting ----

void WatchingTimer::StartDayIfNew(const std::string& date) {
    // Any other date counts as a new day, an earlier one included, as when the device's clock is
    // set back.
    if (date == watchedDate) return;
    if (!watchedDate.empty()) Log::Info("timer: a new day ({}), watching time starts again", date);
    watchedDate = date;
    watchedSeconds = 0;
    ConfigPlayerPrefs::setString(CONFIGIDX::TIMER_WATCHED_DATE, watchedDate);
    SaveWatched();
}

void WatchingTimer::Count(float seconds) {
    watchedSeconds += seconds;
    // From 12.9 s a frame of 0.2 s leads to 13.1 s; the whole part 13 differs from the saved 12
    // and is written. Frames within the same second write nothing.
    if (static_cast<long long>(watchedSeconds) != savedSeconds) SaveWatched();
}

// Whole seconds, written as each one passes: a restart (or a crash) loses less than a second.
void WatchingTimer::SaveWatched() {
    const auto whole = static_cast<long long>(watchedSeconds);
    savedSeconds = whole;
    // The cap keeps the value within 32 bits before the cast.
    ConfigPlayerPrefs::setInt(CONFIGIDX::TIMER_WATCHED_SECONDS, static_cast<std::int32_t>(std::min<long long>(whole, 1 << 30)));
}

// Not a plain getter: it may start a new day, and it refreshes `locked`, which is why the setters
// call it and ignore the result.
bool WatchingTimer::IsLocked() {
    const LocalDateTime now = LocalClock::Now();
    StartDayIfNew(now.DateText());
    locked = TimeIsUp(limitMinutes, bedtimeMinute, watchedSeconds, now.MinuteOfDay());
    return locked;
}

// The song under way ends as it would (a long one fades out now); then the break screen.
void WatchingTimer::FollowTheLimit() {
    // Runs on every Update, so the calls below repeat for as long as the state lasts; a fade
    // already under way simply goes on.
    BreakScreen* screen = breakScreen.Get();
    if (!locked) {
        if (screen) screen->Hide();
        return;
    }
    // A shown song, even a paused one, holds the break screen back. A short one plays to its end,
    // where VideoSetter asks mayStartSong, is refused and closes the player; a later Update then
    // gets past this branch.
    if (VideoSetter* setter = player.Get(); setter && setter->IsShowingSong()) {
        if (setter->SongLength() > longSongSeconds) setter->FadeOutAndEnd(fadeOutSeconds);
        return;
    }
    if (screen) screen->Show();
}

// ---- settings ----

void WatchingTimer::SetLimitMinutes(int minutes) {
    // An unlisted value changes nothing, neither the limit nor what is stored.
    if (!IsLimitChoice(minutes)) return;
    limitMinutes = minutes;
    ConfigPlayerPrefs::setInt(CONFIGIDX::TIMER_LIMIT_MINUTES, minutes);
    Log::Info("timer: {} minutes a day", minutes);
    // Applies the new limit at once: with 40 minutes watched, going from 30 to 60 clears `locked`
    // here, and the next Update hides the break screen.
    IsLocked();
    Refresh();
}

void WatchingTimer::SetBedtime(int minuteOfDay) {
    // 0 to 1439 are the minutes of a day; a value outside them turns the bedtime off.
    bedtimeMinute = minuteOfDay >= 0 && minuteOfDay < 24 * 60 ? minuteOfDay : noBedtime;
    ConfigPlayerPrefs::setString(CONFIGIDX::TIMER_BEDTIME, bedtimeMinute == noBedtime ? "" : ClockText(bedtimeMinute));
    IsLocked();
    Refresh();
}

// ---- the page ----

// The gate may answer after this page is gone (a scene change), so it holds a weak reference.
void WatchingTimer::OnClickOpen() {
    WeakRef<WatchingTimer> self = this;
    KidLockPopup::ShowKidsLockPopup([self](bool passed) {
        if (WatchingTimer* timer = self.Get(); timer && passed) timer->Open();
    });
}

bool WatchingTimer::IsOpen() const {
    const SceneObject* shown = page.Get();
    return shown && shown->IsActiveSelf();
}

// Asks for no check itself: in this class it is reached through the kids' lock or the break
// screen's onParentsPassed. Refresh is needed because Update leaves the watched text alone while
// the page is closed.
void WatchingTimer::Open() {
    if (SceneObject* shown = page.Get()) shown->SetActive(true);
    Refresh();
}

void WatchingTimer::Close() {
    if (SceneObject* shown = page.Get()) shown->SetActive(false);
}

void WatchingTimer::Refresh() {
    if (Text* text = titleText.Get()) text->text = TitleText();
    if (Text* text = limitText.Get()) text->text = LimitText();
    if (Text* text = bedtimeText.Get()) text->text = BedtimeText();
    // Remembered so that Update leaves the text alone until the next full minute.
    shownMinutes = static_cast<int>(watchedSeconds / 60);
    if (Text* text = watchedText.Get()) text->text = WatchedText(shownMinutes);
    for (std::size_t i = 0; i < limitButtons.size() && i < std::size(limitChoices); ++i)
        if (Button* button = limitButtons[i].Get())
            if (auto* label = button->Object().GetComponentInChildren<Text>())
                label->text = limitChoices[i] == 0 ? OffText() : MinutesText(limitChoices[i]);
    // Unlike the limit row, this covers every button, so one beyond the last choice gets an empty
    // label.
    for (std::size_t i = 0; i < bedtimeButtons.size(); ++i)
        if (Button* button = bedtimeButtons[i].Get())
            if (auto* label = button->Object().GetComponentInChildren<Text>())
                label->text = i == 0 ? OffText() : i <= std::size(bedtimeChoices) ? ClockText(bedtimeChoices[i - 1]) : "";
    const auto limitAt = std::find(std::begin(limitChoices), std::end(limitChoices), limitMinutes) - std::begin(limitChoices);
    ShowChoice(limitButtons, static_cast<std::size_t>(limitAt));
    const auto bedtimeAt = std::find(std::begin(bedtimeChoices), std::end(bedtimeChoices), bedtimeMinute) - std::begin(bedtimeChoices);
    // The + 1 skips the "off" button. A stored bedtime that is not among the choices gives an
    // index past the last choice's button, so none of the choices is marked.
    ShowChoice(bedtimeButtons, bedtimeMinute == noBedtime ? 0 : static_cast<std::size_t>(bedtimeAt) + 1);
}

void WatchingTimer::ShowChoice(const std::vector<WeakRef<Button>>& buttons, std::size_t chosen) {
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        Button* button = buttons[i].Get();
        if (!button) continue;
        if (auto* face = button->Object().GetComponent<Image>()) face->color = i == chosen ? chosenFace : otherFace;
        if (auto* label = button->Object().GetComponentInChildren<Text>()) label->color = i == chosen ? chosenInk : otherInk;
    }
}

void WatchingTimer::Describe(nlohmann::ordered_json& out) const {
    out["limitMinutes"] = limitMinutes;
    // Cut down to hundredths, so 12.349 is reported as 12.34.
    out["watchedSeconds"] = std::floor(watchedSeconds * 100) / 100;
    out["bedtime"] = bedtimeMinute == noBedtime ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(ClockText(bedtimeMinute));
    out["locked"] = locked;
    out["date"] = watchedDate;
    out["open"] = IsOpen();
}
