/*
 * Switches the break picture on and off and routes its two buttons. Creation connects both buttons
 * and hides the picture, and destruction disconnects the same pair. The picture object's own
 * active flag is the only record of being shown, so Show, Hide and IsShown all go through it.
 * Passing the kid lock doesn't hide the picture here: that is left to the `onParentsPassed`
 * handler or another caller of Hide.
 */
#include "songs/BreakScreen.h"

#include "common/CommonExtension.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/media/AudioSource.h"
#include "engine/media/GeneratedSounds.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Text.h"
#include "ui/KidLockPopup.h"

#include <nlohmann/json.hpp>

std::string BreakScreen::DoneText() {
    return CommonExtension::LocalizedOr(DoneKey, {"Time for a break.\nThe songs are sleeping too!",
                                                  "이제 쉬는 시간이에요.\n노래들도 코 자고 있어요!",
                                                  "C'est l'heure de la pause.\nLes chansons dorment aussi !",
                                                  "Es hora de descansar.\n¡Las canciones también duermen!",
                                                  "该休息啦。\n歌曲们也睡觉了！"});
}

void BreakScreen::OnCreate() {
    if (Button* button = tapCatcher.Get()) button->onClick.Add(this, &BreakScreen::OnTap);
    if (Button* button = parentsButton.Get()) button->onClick.Add(this, &BreakScreen::OnClickParents);
    // Starts hidden even when the scene was built with the picture active.
    if (SceneObject* shown = picture.Get()) shown->SetActive(false);
}

void BreakScreen::OnDestroy() {
    if (Button* button = tapCatcher.Get()) button->onClick.Remove(this, &BreakScreen::OnTap);
    if (Button* button = parentsButton.Get()) button->onClick.Remove(this, &BreakScreen::OnClickParents);
}

bool BreakScreen::IsShown() const {
    // A missing picture counts as not shown.
    const SceneObject* shown = picture.Get();
    return shown && shown->IsActiveSelf();
}

void BreakScreen::Show() {
    // A repeated Show while the picture is up must not reset the tap count.
    if (IsShown()) return;
    Log::Info("break: the watching time is over");
    if (Text* text = doneText.Get()) text->text = DoneText();  // the language may have changed since
    taps = 0;
    if (SceneObject* shown = picture.Get()) shown->SetActive(true);
}

void BreakScreen::Hide() {
    if (SceneObject* shown = picture.Get(); shown && shown->IsActiveSelf()) shown->SetActive(false);
}

void BreakScreen::OnTap() {
    ++taps;
    if (AudioSource* source = sound.Get()) source->PlayOneShot(GeneratedSounds::Click(), tapVolume);
}

// The gate may answer after this screen is gone (a scene change), so it holds a weak reference.
void BreakScreen::OnClickParents() {
    WeakRef<BreakScreen> self = this;
    KidLockPopup::ShowKidsLockPopup([self](bool passed) {
        BreakScreen* screen = self.Get();
        // The handler is looked up when the gate answers, not when it opens, so one set or
        // replaced in between is the one called. A failed gate changes nothing.
        if (screen && passed && screen->onParentsPassed) screen->onParentsPassed();
    });
}

void BreakScreen::Describe(nlohmann::ordered_json& out) const {
    out["shown"] = IsShown();
    out["taps"] = taps;
}
