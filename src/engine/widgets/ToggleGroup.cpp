/*
 * Holds weak references to its registered toggles and switches the others off when one reports
 * that it went on. Toggles register and unregister themselves, and dead references are dropped on
 * those calls.
 */
#include "engine/widgets/ToggleGroup.h"

#include "engine/widgets/Toggle.h"

#include <algorithm>

void ToggleGroup::RegisterToggle(Toggle& toggle) {
    std::erase_if(toggles, [](const WeakRef<Toggle>& t) { return !t.Get(); });
    for (const auto& t : toggles)
        if (t.Get() == &toggle) return;
    toggles.emplace_back(&toggle);
}

void ToggleGroup::UnregisterToggle(Toggle& toggle) {
    std::erase_if(toggles, [&](const WeakRef<Toggle>& t) { return !t.Get() || t.Get() == &toggle; });
}

void ToggleGroup::NotifyToggleOn(Toggle& toggle) {
    // Toggles returns a separate list, so a listener that registers or unregisters a toggle does
    // not disturb this loop.
    for (Toggle* other : Toggles())
        if (other != &toggle && other->IsOn()) {
            // Written directly, bypassing Set and its allowSwitchOff check.
            other->isOn = false;
            other->ShowGraphic();
            other->onValueChanged.Raise(false);
        }
}

std::vector<Toggle*> ToggleGroup::Toggles() const {
    std::vector<Toggle*> live;
    for (const auto& t : toggles)
        if (Toggle* toggle = t.Get()) live.push_back(toggle);
    return live;
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    std::vector<Toggle*> on;
    for (Toggle* toggle : Toggles())
        if (toggle->IsOn()) on.push_back(toggle);
    return on;
}

bool ToggleGroup::AnyTogglesOn() const { return !ActiveToggles().empty(); }

void ToggleGroup::SetAllTogglesOff() {
    const bool saved = allowSwitchOff;
    // Without this, Set would refuse to turn off the last toggle that is on. Listeners run while
    // it is lifted.
    allowSwitchOff = true;
    for (Toggle* toggle : Toggles()) toggle->SetIsOn(false);
    allowSwitchOff = saved;
}

void ToggleGroup::Describe(nlohmann::ordered_json& out) const {
    out["allowSwitchOff"] = allowSwitchOff;
    out["on"] = ActiveToggles().size();
}
