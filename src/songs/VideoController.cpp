/*
 * Connects the on-screen controls to the video player: button clicks go to the player, and its
 * time and length come back as label text. Update copies the player's time into `currentTime` each
 * frame while a clip is held, and refreshes the label more rarely. Widgets are looked up once in
 * OnCreate and held weakly, so their uses check for a missing one.
 */
#include "songs/VideoController.h"

#include "engine/core/Time.h"
#include "engine/media/VideoPlayer.h"
#include "engine/widgets/Animator.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"
#include "songs/VideoSetter.h"
#include "ui/BackButtonKeyBinding.h"

#include <fmt/format.h>

namespace {
// Gives null both when nothing is at the path and when the object there lacks the component.
template <class T>
T* FoundAt(const SceneObject& root, std::string_view path) {
    SceneObject* object = root.Find(path);
    return object ? object->GetComponent<T>() : nullptr;
}
}  // namespace

void VideoController::OnCreate() {
    animator = GetComponent<Animator>();
    if (SceneObject* parent = Object().Parent()) player = parent->GetComponentInChildren<VideoPlayer>(IncludeInactive::Yes);
    playButtonImage = FoundAt<Image>(Object(), "UnderBar/PlayButton");
    remainTime = FoundAt<Text>(Object(), "UnderBar/remainTime");
    allTime = FoundAt<Text>(Object(), "UnderBar/allTime");
    title = FoundAt<Text>(Object(), "AboveTap/Title");
    backButton = FoundAt<Button>(Object(), "AboveTap/BackButton");
    if (backButton) backButton->onClick.Add(this, &VideoController::OnBackButton);
}

// A player that already holds a clip is toggled at start; without one this does nothing.
void VideoController::OnStart() { ClickPlayButton(); }

void VideoController::OnBackButton() {
    if (!player) return;
    if (auto* setter = player->GetComponent<VideoSetter>()) setter->SwitchVideo(false, true);
}

void VideoController::BindBackKey(bool shown) {
    if (Button* back = backButton.Get())
        if (auto* key = back->Object().GetComponent<BackButtonKeyBinding>()) key->SetEnabled(shown);
}

bool VideoController::IsUiOn() const { return animator && animator->GetBool("isOn"); }

bool VideoController::HoldsClip() const { return player && player->Clip().has_value(); }

void VideoController::ClickPlayButton() {
    if (!HoldsClip()) return;
    if (player->IsPlaying())
        player->Pause();
    else
        player->Play();
    // Called after the toggle, so that the picture matches the player's new state.
    RetrievePlayerUI();
}

bool VideoController::IsAtRest() const { return !player || player->IsAtRest(); }

void VideoController::Update() {
    if (!player) return;
    // Followed while paused too: a seek made while paused moves the seek bar there, and a stopped
    // player's 0 never leaves the last clip's end behind for the next clip's fade.
    if (HoldsClip()) currentTime = static_cast<float>(player->Time());
    if (!player->IsPlaying()) return;
    elapsedTime += Time::DeltaTime();
    // Counts playing time only. With frames of 0.04 s the sum reaches 0.12 on the third frame,
    // which refreshes the label and starts again from 0.
    if (elapsedTime > labelInterval) {
        elapsedTime = 0;
        if (IsUiOn()) ShowCurrentTime();
    }
}

void VideoController::ShowCurrentTime() {
    if (remainTime) remainTime->text = ConvertToTimeText(currentTime);
    // A total of 0 means not read yet, so after Reset() the next refresh asks the player for the
    // length again.
    if (totalTime == 0) ShowTotalTime();
}

void VideoController::RetrievePlayerUI() {
    if (!HoldsClip()) return;
    if (playButtonImage) playButtonImage->sprite = player->IsPlaying() ? sStop : sPlay;
    ShowTotalTime();
}

void VideoController::ShowTotalTime() {
    const float total = HoldsClip() ? static_cast<float>(player->Length()) : 0.0f;
    if (allTime) allTime->text = ConvertToTimeText(total);
    totalTime = total;
}

void VideoController::AnimateUI(bool isOn) {
    if (isOn == IsUiOn() || !animator) return;
    animator->SetBool("isOn", isOn);
}

void VideoController::SetTitle(const std::string& text) {
    if (title) title->text = text;
}

std::string VideoController::ConvertToTimeText(double time) {
    // Fractions are cut, not rounded, and a negative time or NaN fails the comparison and shows as
    // "00:00".
    const long long whole = time > 0 ? static_cast<long long>(time) : 0;
    return fmt::format("{:02}:{:02}", whole / 60, whole % 60);
}

void VideoController::Describe(nlohmann::ordered_json& out) const {
    out["IsUiOn"] = IsUiOn();
    out["CurrentTime"] = currentTime;
    out["TotalTime"] = totalTime;
}
