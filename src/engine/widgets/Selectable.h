#pragma once
// Base of the widgets a person presses: whether it is interactable, and the graphic that shows its
// state (darker while pressed, faded while not interactable). The tint changes with the state, so
// a widget costs nothing in frames where nothing happens to it.

#include "engine/core/Component.h"
#include "engine/core/LifeToken.h"
#include "engine/core/Math.h"
#include "engine/widgets/PointerEvents.h"

class Graphic;

class Selectable : public Component, public IPointerDownHandler, public IPointerUpHandler {
public:
    WeakRef<Graphic> targetGraphic;  // none: the first graphic of its own object, once created
    Color pressedTint{0.8f, 0.8f, 0.8f, 1};
    Color disabledTint{0.8f, 0.8f, 0.8f, 0.5f};

    // Interactable, enabled and active.
    bool IsInteractable() const { return interactable && IsActiveAndEnabled(); }
    // Whether it takes presses at all (true unless set otherwise).
    bool Interactable() const { return interactable; }
    void SetInteractable(bool value);
    bool IsPressed() const { return pressed; }

    void OnCreate() override;
    void OnDisable() override;
    void OnPointerDown(const PointerEventData& event) override;
    void OnPointerUp(const PointerEventData& event) override;
    void Describe(nlohmann::ordered_json& out) const override;

protected:
    void ApplyTint();

private:
    bool interactable = true;
    bool pressed = false;
};
