#pragma once
// The parents' watching timer: how many minutes of songs a day (off, 15, 30, 45 or 60) and an
// optional bedtime, both kept in the settings store, with the page behind the kid lock that sets
// them. Watching time counts while a song plays, is kept across restarts and starts again at 0 on
// each new local date.
//
// When the time is up (the day's minutes watched, or the clock past bedtime) the song that plays
// goes on to its end, never cut; only a song longer than ten minutes fades out then. No song
// starts after that (a tap, a replay or autoplay), and once the player has closed the break
// screen covers everything until a grown-up changes the timer.
//
// A bedtime holds from that time until the morning (the night does not end at midnight).

#include "engine/core/Component.h"
#include "engine/core/LifeToken.h"

#include <optional>
#include <string>
#include <vector>

class BreakScreen;
class Button;
class Image;
class SceneObject;
class Text;
class VideoSetter;

class WatchingTimer : public Component {
public:
    static constexpr int limitChoices[] = {0, 15, 30, 45, 60};  // minutes a day; 0 is off
    static constexpr int bedtimeChoices[] = {19 * 60, 19 * 60 + 30, 20 * 60, 20 * 60 + 30, 21 * 60, 21 * 60 + 30, 22 * 60};
    static constexpr int morningMinute = 6 * 60;  // a bedtime lasts until 06:00
    static constexpr int noBedtime = -1;

    // Scene settings, in place before the component is created.
    WeakRef<VideoSetter> player;
    WeakRef<BreakScreen> breakScreen;
    WeakRef<SceneObject> page;  // shown while open
    WeakRef<Button> openButton;  // opens the kid lock, then the page
    WeakRef<Button> closeButton;
    std::vector<WeakRef<Button>> limitButtons;    // one per limit choice, in order
    std::vector<WeakRef<Button>> bedtimeButtons;  // "off" first, then one per bedtime choice
    WeakRef<Text> titleText, limitText, bedtimeText, watchedText;
    // A song longer than this is faded out when the time is up instead of played to its end.
    double longSongSeconds = 10 * 60;
    float fadeOutSeconds = 3;

    // True when nothing may play: the day's limit watched, or the clock in the bedtime night.
    static bool TimeIsUp(int limitMinutes, int bedtimeMinute, double watchedSeconds, int minuteOfDay);
    static std::string ClockText(int minuteOfDay);  // "20:30"

    // The texts in the interface language: the text table's when it has the key.
    static std::string ButtonText();
    static std::string TitleText();
    static std::string LimitText();
    static std::string BedtimeText();
    static std::string OffText();
    static std::string MinutesText(int minutes);   // "15 min"
    static std::string WatchedText(int minutes);   // "Watched today: 12 min"

    void OnCreate() override;
    void OnDestroy() override;
    void Update() override;
    // Between songs it has nothing to count; a tap wakes it, and a song that would start asks it first.
    bool IsAtRest() const override;
    void Describe(nlohmann::ordered_json& out) const override;

    int LimitMinutes() const { return limitMinutes; }
    void SetLimitMinutes(int minutes);
    int BedtimeMinute() const { return bedtimeMinute; }
    void SetBedtime(int minuteOfDay);  // noBedtime for none
    double WatchedSeconds() const { return watchedSeconds; }
    // The time is up now, by the clock read at this moment.
    bool IsLocked();

    bool IsOpen() const;
    void Open();
    void Close();
    void Refresh();

private:
    void Load();
    void StartDayIfNew(const std::string& date);
    void Count(float seconds);
    void SaveWatched();
    void FollowTheLimit();
    void OnClickOpen();
    void ShowChoice(const std::vector<WeakRef<Button>>& buttons, std::size_t chosen);

    int limitMinutes = 0;
    int bedtimeMinute = noBedtime;
    double watchedSeconds = 0;
    long long savedSeconds = -1;  // the whole seconds last written
    std::string watchedDate;
    bool locked = false;
    int shownMinutes = -1;  // the watched minutes the open page shows
};
