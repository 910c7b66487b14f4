#pragma once
// A value between minValue and maxValue (0..1 unless set), left to right. Pressing on the slider
// or dragging it sets the value from the pointer's place across its rectangle; onValueChanged gets
// every new value. The fill rectangle stretches from the left up to the value and the handle sits
// at it.

#include "engine/core/Event.h"
#include "engine/widgets/Selectable.h"

class RectTransform;

class Slider : public Selectable, public IDragHandler {
public:
    float minValue = 0;
    float maxValue = 1;
    Event<float> onValueChanged;
    WeakRef<RectTransform> fillRect;
    WeakRef<RectTransform> handleRect;

    float Value() const { return value; }
    // Clamped to the range; listeners run when the value changes.
    void SetValue(float newValue);
    float NormalizedValue() const;
    void SetNormalizedValue(float normalized);

    void OnCreate() override;
    void OnPointerDown(const PointerEventData& event) override;
    void OnDrag(const PointerEventData& event) override;
    void Describe(nlohmann::ordered_json& out) const override;

private:
    void SetFromPointer(Vector2 position);
    void UpdateVisuals();

    float value = 0;
};
