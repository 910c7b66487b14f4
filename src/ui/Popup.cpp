#include "ui/Popup.h"

#include "engine/core/Input.h"
#include "engine/core/SceneObject.h"

void Popup::Update() {
    if (Input::GetKeyDown(KeyCode::Escape)) Object().SetActive(false);
}
