#include "ui/BackButtonKeyBinding.h"

#include "engine/core/Input.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/widgets/Button.h"

#include <algorithm>
#include <iterator>

void BackButtonKeyBinding::ForgetAnEarlierRun() {
    // Frame counts start again with a reset engine; frames remembered from before are not this run's.
    const std::uint64_t frame = Time::FrameCount();
    for (std::uint64_t* remembered : {&answeredFrame, &pressDownFrame, &takenFrame})
        if (*remembered != never && *remembered > frame) *remembered = never;
}

void BackButtonKeyBinding::TakePress() {
    ForgetAnEarlierRun();
    takenFrame = Time::FrameCount();
}

void BackButtonKeyBinding::OnCreate() { button = GetComponent<Button>(); }

void BackButtonKeyBinding::OnEnable() { backButtonStack.push_back({button, this}); }

void BackButtonKeyBinding::OnDisable() {
    const auto own = std::find_if(backButtonStack.rbegin(), backButtonStack.rend(),
                                  [this](const Entry& entry) { return entry.binding == this; });
    if (own != backButtonStack.rend()) backButtonStack.erase(std::next(own).base());
}

void BackButtonKeyBinding::LateUpdate() {
    ForgetAnEarlierRun();
    const std::uint64_t frame = Time::FrameCount();
    // Late updates run after every update, so a popup that closed on this frame's key down has
    // already taken the press.
    if (Input::GetKeyDown(KeyCode::Escape)) pressDownFrame = frame;
    if (!Input::GetKeyUp(KeyCode::Escape) || backButtonStack.empty()) return;
    // A press taken by a popup after the key last went down is this press.
    if (takenFrame != never && (pressDownFrame == never || takenFrame >= pressDownFrame)) return;
    Button* own = button.Get();
    if (!own || backButtonStack.back().binding != this) return;
    // The press may disable this binding and expose the next one in the same frame.
    if (answeredFrame == frame) return;
    answeredFrame = frame;
    own->onClick.Raise();
}
