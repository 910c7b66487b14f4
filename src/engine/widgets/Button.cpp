/*
 * Raises onClick for clicks while interactable; Press skips that check.
 */
#include "engine/widgets/Button.h"

void Button::OnPointerClick(const PointerEventData&) {
    if (IsInteractable()) Press();
}

void Button::Press() { onClick.Raise(); }
