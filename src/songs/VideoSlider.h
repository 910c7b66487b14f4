#pragma once
// The seek bar: follows the playback while nobody touches it and the controls are shown; a finger
// on it freezes it and collects the target, and only the release seeks (playing or paused stays as
// it was). Its value is the fraction of the clip, 0 to 1.

#include "engine/core/Component.h"
#include "engine/core/LifeToken.h"
#include "engine/widgets/PointerEvents.h"

#include <functional>

class EventTrigger;
class Slider;
class VideoController;

enum class EventTriggerType { PointerDown, Drag, PointerUp };

class VideoSlider : public Component {
public:
    void OnCreate() override;
    void Update() override;
    bool IsAtRest() const override;  // follows the controls, or a finger
    void Describe(nlohmann::ordered_json& out) const override;

    void OnPointerDown(const PointerEventData& event);
    void OnDrag(const PointerEventData& event);
    void OnPointerUp(const PointerEventData& event);
    void UpdateSliderValue();
    // One entry of that type on the trigger, passing the pointer data on to `action`.
    static void AddEvent(EventTrigger& trigger, EventTriggerType type, std::function<void(const PointerEventData&)> action);

    bool IsTouching() const { return isTouching; }
    float SliderValue() const { return sliderValue; }

private:
    WeakRef<Slider> slider;
    WeakRef<VideoController> controller;
    float sliderValue = 0;  // seconds
    bool isTouching = false;
};
