#pragma once
// Base of the widgets a person presses: whether it is interactable, and the graphic that shows its
// state (darker while pressed, faded while not interactable).

#include "engine/core/Component.h"
#include "engine/core/LifeToken.h"
#include "engine/core/Math.h"
#include "engine/widgets/PointerEvents.h"

class Graphic;

class Selectable : public Component, public IPointerDownHandler, public IPointerUpHandler {
public:
    bool interactable = true;
    WeakRef<Graphic> targetGraphic;  // none: the first graphic of its own object, once created
    Color pressedTint{0.8f, 0.8f, 0.8f, 1};
    Color disabledTint{0.8f, 0.8f, 0.8f, 0.5f};

    // Interactable, enabled and active.
    bool IsInteractable() const { return interactable && IsActiveAndEnabled(); }
    bool IsPressed() const { return pressed; }

    void OnCreate() override;
    void OnDisable() override;
    void LateUpdate() override;
    void OnPointerDown(const PointerEventData& event) override;
    void OnPointerUp(const PointerEventData& event) override;
    void Describe(nlohmann::ordered_json& out) const override;

protected:
    void ApplyTint();

private:
    bool pressed = false;
};
