#pragma once
// The player's controls: the play/pause button, the elapsed and total time labels, the title and
// the back button, shown and hidden by the animator's "isOn". Found by path under its own object;
// the video player is found beside it, among the children of its parent. Main thread only.

#include "engine/assets/Sprite.h"
#include "engine/core/Component.h"
#include "engine/core/LifeToken.h"

#include <optional>
#include <string>

class Animator;
class Button;
class Image;
class Text;
class VideoPlayer;

class VideoController : public Component {
public:
    // Labels refresh at most this often, and only while the controls are shown.
    static constexpr float labelInterval = 0.1f;

    // Scene settings: the play button's picture while paused (sPlay) and while playing (sStop).
    std::optional<Sprite> sPlay;
    std::optional<Sprite> sStop;

    float CurrentTime() const { return currentTime; }
    float TotalTime() const { return totalTime; }
    VideoPlayer* Player() const { return player.Get(); }
    bool IsUiOn() const;

    void OnCreate() override;
    void OnStart() override;
    void Update() override;
    // Follows its player, which rests only without a clip.
    bool IsAtRest() const override;
    void Describe(nlohmann::ordered_json& out) const override;

    void ClickPlayButton();
    void AnimateUI(bool isOn);
    void RetrievePlayerUI();
    void ShowCurrentTime();
    void ShowTotalTime();
    void SetTitle(const std::string& title);
    void Reset() { totalTime = 0; }
    // The back key presses the back button while the player is shown, and leaves it alone otherwise.
    void BindBackKey(bool shown);

    // Whole minutes and seconds, each at least two digits: 65.9 s is "01:05", 100 min "100:00".
    static std::string ConvertToTimeText(double time);

private:
    bool HoldsClip() const;
    void OnBackButton();

    WeakRef<Animator> animator;
    WeakRef<VideoPlayer> player;
    WeakRef<Image> playButtonImage;
    WeakRef<Text> remainTime;  // shows the elapsed time, as the scene names it
    WeakRef<Text> allTime;
    WeakRef<Text> title;
    WeakRef<Button> backButton;
    float currentTime = 0;
    float totalTime = 0;
    float elapsedTime = 0;
};
