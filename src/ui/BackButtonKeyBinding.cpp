#include "ui/BackButtonKeyBinding.h"

#include "engine/core/Input.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/widgets/Button.h"

void BackButtonKeyBinding::OnCreate() { button = GetComponent<Button>(); }

void BackButtonKeyBinding::OnEnable() { backButtonStack.push_back(button); }

void BackButtonKeyBinding::OnDisable() {
    if (!backButtonStack.empty()) backButtonStack.pop_back();
}

void BackButtonKeyBinding::LateUpdate() {
    if (!Input::GetKeyUp(KeyCode::Escape) || backButtonStack.empty()) return;
    Button* own = button.Get();
    if (!own || backButtonStack.back().Get() != own) return;
    // The press may disable this binding and expose the next one in the same frame.
    if (answeredFrame == Time::FrameCount()) return;
    answeredFrame = Time::FrameCount();
    own->onClick.Raise();
}
