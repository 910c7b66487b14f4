/*
 * Runs each widget's own setter through Silently, so the setter does its usual work but finds an
 * empty event to raise.
 */
#include "ui/UIEventSyncExtension.h"

#include "engine/widgets/Dropdown.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/Slider.h"
#include "engine/widgets/Toggle.h"
#include "engine/widgets/ToggleGroup.h"

#include <utility>

namespace {
// E must be default-constructible and swappable. The listeners wait in the local event while set
// runs; one added to the widget during that time is dropped with the temporary event.
template <class E, class F>
void Silently(E& event, F&& set) {
    E own;
    std::swap(own, event);
    set();
    std::swap(own, event);
}
}  // namespace

void UIEventSyncExtension::SetValue(Slider& slider, float value) {
    Silently(slider.onValueChanged, [&] { slider.SetValue(value); });
}

void UIEventSyncExtension::SetValue(Toggle& toggle, bool isOn) {
    Silently(toggle.onValueChanged, [&] { toggle.SetIsOn(isOn); });
}

void UIEventSyncExtension::SetValue(InputField& field, const std::string& text) {
    Silently(field.onValueChanged, [&] { field.SetText(text); });
}

void UIEventSyncExtension::SetValue(Dropdown& dropdown, int index) {
    Silently(dropdown.onValueChanged, [&] { dropdown.SetValue(index); });
}

void UIEventSyncExtension::SetValue(ToggleGroup& group, bool isOn) {
    const bool savedSwitchOff = group.allowSwitchOff;
    // Lifted for the loop so that the last active toggle can go off too; the group's own setting
    // comes back afterwards.
    group.allowSwitchOff = true;
    for (Toggle* toggle : group.ActiveToggles()) SetValue(*toggle, isOn);
    group.allowSwitchOff = savedSwitchOff;
}
