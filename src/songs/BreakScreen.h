#pragma once
// The calm picture that ends the watching time: full screen over the catalogue and the player, a
// sleeping moon and the "time for a break" text. A tap anywhere only makes a soft sound; the one
// way on is the parents' button, behind the kid lock, which hands over to whoever set
// `onParentsPassed` (the watching timer opens its page there).
//
// The component lives on an object that stays active; the picture is a child shown while up.

#include "engine/core/Component.h"
#include "engine/core/LifeToken.h"

#include <functional>

class AudioSource;
class Button;
class SceneObject;
class Text;

class BreakScreen : public Component {
public:
    static constexpr const char* DoneKey = "TIMER_DONE";
    static constexpr float tapVolume = 0.35f;  // softer than the interface's click

    // Scene settings, in place before the component is created.
    WeakRef<SceneObject> picture;     // shown while up; takes every press
    WeakRef<Button> tapCatcher;       // the whole picture: a tap sounds, nothing else
    WeakRef<Button> parentsButton;    // opens the kid lock
    WeakRef<Text> doneText;
    WeakRef<AudioSource> sound;
    std::function<void()> onParentsPassed;

    // "Time for a break" in the interface language: the text table's when it has the key.
    static std::string DoneText();

    void OnCreate() override;
    void OnDestroy() override;
    bool IsAtRest() const override { return true; }  // it only reacts
    void Describe(nlohmann::ordered_json& out) const override;

    bool IsShown() const;
    void Show();
    void Hide();
    int Taps() const { return taps; }

private:
    void OnTap();
    void OnClickParents();

    int taps = 0;  // taps on the picture while up (each one only sounds)
};
