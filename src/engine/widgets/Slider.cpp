/*
 * Turns a pointer's place into a value and a value into anchors. A press or drag becomes a
 * fraction of the width, SetNormalizedValue turns that into a value, and SetValue stores it, moves
 * the visuals and raises the event.
 */
#include "engine/widgets/Slider.h"

#include "engine/widgets/RectTransform.h"

#include <algorithm>

void Slider::OnCreate() {
    Selectable::OnCreate();
    // Taking the smaller and larger limit keeps clamp valid for a reversed range. Listeners are
    // not told of this first adjustment.
    value = std::clamp(value, std::min(minValue, maxValue), std::max(minValue, maxValue));
    UpdateVisuals();
}

void Slider::SetValue(float newValue) {
    newValue = std::clamp(newValue, std::min(minValue, maxValue), std::max(minValue, maxValue));
    if (newValue == value) return;
    value = newValue;
    UpdateVisuals();
    onValueChanged.Raise(value);
}

float Slider::NormalizedValue() const {
    if (maxValue == minValue) return 0;
    // Works for a reversed range too: from 10 to 0, the value 7.5 gives -2.5 / -10 = 0.25.
    return (value - minValue) / (maxValue - minValue);
}

void Slider::SetNormalizedValue(float normalized) {
    SetValue(minValue + std::clamp(normalized, 0.0f, 1.0f) * (maxValue - minValue));
}

void Slider::OnPointerDown(const PointerEventData& event) {
    Selectable::OnPointerDown(event);
    if (IsInteractable()) SetFromPointer(event.position);
}

void Slider::OnDrag(const PointerEventData& event) {
    if (IsInteractable()) SetFromPointer(event.position);
}

void Slider::SetFromPointer(Vector2 position) {
    const Rect rect = RectTransform::RectOf(Object());
    if (rect.width <= 0) return;
    // A pointer beyond either edge gives a fraction outside 0..1, which SetNormalizedValue clamps.
    SetNormalizedValue((position.x - rect.x) / rect.width);
}

void Slider::UpdateVisuals() {
    const float n = NormalizedValue();
    if (RectTransform* fill = fillRect.Get()) {
        fill->anchorMin = {0, fill->anchorMin.y};
        fill->anchorMax = {n, fill->anchorMax.y};
    }
    if (RectTransform* handle = handleRect.Get()) {
        handle->anchorMin = {n, handle->anchorMin.y};
        handle->anchorMax = {n, handle->anchorMax.y};
    }
}

void Slider::Describe(nlohmann::ordered_json& out) const {
    Selectable::Describe(out);
    out["value"] = value;
}
