#include "engine/widgets/Selectable.h"

#include "engine/core/SceneObject.h"
#include "engine/widgets/Graphic.h"

void Selectable::OnCreate() {
    if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
    ApplyTint();
}

void Selectable::OnDisable() {
    // Only a press ends here; the graphic already shows the rest (thousands of widgets switched
    // off at once need not each reach their graphic).
    if (!pressed) return;
    pressed = false;
    ApplyTint();
}

void Selectable::SetInteractable(bool value) {
    interactable = value;
    ApplyTint();
}

void Selectable::OnPointerDown(const PointerEventData&) {
    pressed = IsInteractable();
    ApplyTint();
}

void Selectable::OnPointerUp(const PointerEventData&) {
    pressed = false;
    ApplyTint();
}

void Selectable::ApplyTint() {
    Graphic* graphic = targetGraphic.Get();
    if (!graphic) return;
    graphic->stateTint = !interactable ? disabledTint : pressed ? pressedTint : Color{1, 1, 1, 1};
}

void Selectable::Describe(nlohmann::ordered_json& out) const { out["interactable"] = interactable; }
