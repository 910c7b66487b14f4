#pragma once
// A button: a click on it (press and release over it) raises onClick while it is interactable.

#include "engine/core/Event.h"
#include "engine/widgets/Selectable.h"

class Button : public Selectable, public IPointerClickHandler {
public:
    Event<> onClick;

    void OnPointerClick(const PointerEventData& event) override;
    // Raises onClick as a click would (the back key, scripted presses).
    void Press();
};
