/*
 * Keeps a slider and the playback time in step, in one direction at a time. With no touch and the
 * controls shown, Update writes the played fraction into the slider. A press sets isTouching,
 * which stops that; the press and its drags store the target in seconds, and the release passes it
 * to the player, then clears the flag so that Update takes over again.
 */
#include "songs/VideoSlider.h"

#include "engine/media/VideoPlayer.h"
#include "engine/widgets/EventTrigger.h"
#include "engine/widgets/Slider.h"
#include "songs/VideoController.h"
#include "ui/UIEventSyncExtension.h"

void VideoSlider::OnCreate() {
    slider = GetComponent<Slider>();
    EventTrigger* trigger = GetComponent<EventTrigger>();
    if (!trigger) trigger = &Object().AddComponent<EventTrigger>();
    AddEvent(*trigger, EventTriggerType::PointerDown, [this](const PointerEventData& event) { OnPointerDown(event); });
    AddEvent(*trigger, EventTriggerType::Drag, [this](const PointerEventData& event) { OnDrag(event); });
    AddEvent(*trigger, EventTriggerType::PointerUp, [this](const PointerEventData& event) { OnPointerUp(event); });
    controller = GetComponentInParent<VideoController>();
}

void VideoSlider::AddEvent(EventTrigger& trigger, EventTriggerType type, std::function<void(const PointerEventData&)> action) {
    switch (type) {
        case EventTriggerType::PointerDown: trigger.onPointerDown.Add(std::move(action)); break;
        case EventTriggerType::Drag: trigger.onDrag.Add(std::move(action)); break;
        case EventTriggerType::PointerUp: trigger.onPointerUp.Add(std::move(action)); break;
    }
}

bool VideoSlider::IsAtRest() const {
    const VideoController* controls = controller.Get();
    // Missing parts or a finger on the bar count as rest, because Update moves nothing then.
    return isTouching || !slider || !controls || controls->IsAtRest();
}

void VideoSlider::Update() {
    if (isTouching || !slider || !controller || !controller->IsUiOn()) return;
    // 30 s into a 120 s clip puts the bar at 0.25; a total of 0 gives 0 instead of a division by
    // zero.
    const float total = controller->TotalTime();
    // The player moves the bar: its listeners must not take this for a finger.
    UIEventSyncExtension::SetValue(*slider.Get(), total > 0 ? controller->CurrentTime() / total : 0.0f);
}

void VideoSlider::UpdateSliderValue() {
    if (slider && controller) sliderValue = controller->TotalTime() * slider->Value();
}

void VideoSlider::OnPointerDown(const PointerEventData&) {
    if (isTouching) return;
    isTouching = true;
    UpdateSliderValue();
}

void VideoSlider::OnDrag(const PointerEventData&) {
    if (isTouching) UpdateSliderValue();
}

void VideoSlider::OnPointerUp(const PointerEventData&) {
    if (!isTouching) return;
    // Seeks to the seconds collected by the last press or drag, without reading the bar again.
    if (controller && controller->Player()) controller->Player()->SetTime(sliderValue);
    if (slider) UIEventSyncExtension::SetValue(*slider.Get(), slider->Value());
    isTouching = false;
}

void VideoSlider::Describe(nlohmann::ordered_json& out) const {
    out["isTouching"] = isTouching;
    out["sliderValue"] = sliderValue;
}
