/*
 * Polls for Escape and calls BackButtonKeyBinding::TakePress before the popup deactivates its own
 * object.
 */
#include "ui/Popup.h"

#include "engine/core/Input.h"
#include "engine/core/SceneObject.h"
#include "ui/BackButtonKeyBinding.h"

void Popup::Update() {
    if (!Input::GetKeyDown(KeyCode::Escape)) return;
    BackButtonKeyBinding::TakePress();
    Object().SetActive(false);
}
