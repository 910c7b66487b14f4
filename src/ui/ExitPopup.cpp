/*
 * Both popups hide themselves on the frame the back key goes down, and claim that press so its
 * later release does not also press a button bound to the key.
 */
#include "ui/ExitPopup.h"

#include "engine/core/Input.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/Device.h"
#include "ui/BackButtonKeyBinding.h"

void ExitPopup::OnCreate() { Object().SetActive(false); }

void ExitPopup::Update() {
    if (!Input::GetKeyDown(KeyCode::Escape)) return;
    BackButtonKeyBinding::TakePress();
    Object().SetActive(false);
}

void ExitPopup::OnClickExit() { Device::Quit(); }

void ClosePopup::Update() {
    if (!Input::GetKeyDown(KeyCode::Escape)) return;
    BackButtonKeyBinding::TakePress();
    Object().SetActive(false);
}

void ClosePopup::OnClickExit() { Device::Quit(); }
