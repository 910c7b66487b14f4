/*
 * Keeps the on/off state, the mark's visibility and the group's membership in step. Clicks and
 * SetIsOn pass through Set, which asks the group's rule first, while a group switching this toggle
 * off writes isOn itself.
 */
#include "engine/widgets/Toggle.h"

#include "engine/widgets/Graphic.h"
#include "engine/widgets/ToggleGroup.h"

void Toggle::OnCreate() {
    Selectable::OnCreate();
    ShowGraphic();
}

void Toggle::OnEnable() {
    if (ToggleGroup* g = group.Get()) g->RegisterToggle(*this);
}

void Toggle::OnDisable() {
    Selectable::OnDisable();
    if (ToggleGroup* g = group.Get()) g->UnregisterToggle(*this);
}

void Toggle::SetGroup(ToggleGroup* newGroup) {
    if (ToggleGroup* old = group.Get()) old->UnregisterToggle(*this);
    group = newGroup;
    // An inactive toggle only remembers its group; OnEnable registers it later.
    if (newGroup && IsActiveAndEnabled()) {
        newGroup->RegisterToggle(*this);
        if (isOn) newGroup->NotifyToggleOn(*this);
    }
}

void Toggle::SetIsOn(bool value) { Set(value); }

void Toggle::Set(bool value) {
    ToggleGroup* g = group.Get();
    // The group's rule counts only while both the group and this toggle are active and enabled.
    const bool grouped = g && g->IsActiveAndEnabled() && IsActiveAndEnabled();
    if (grouped && !value && isOn && !g->allowSwitchOff) {
        // Turning off the only one that is on is refused; another one being on lets it go.
        bool otherOn = false;
        for (Toggle* t : g->ActiveToggles()) otherOn = otherOn || t != this;
        if (!otherOn) return;
    }
    if (isOn == value) return;
    // State and mark change before anyone is told, so listeners read the new state. The others in
    // the group go off, and their listeners run, before this toggle's own.
    isOn = value;
    ShowGraphic();
    if (grouped && isOn) g->NotifyToggleOn(*this);
    onValueChanged.Raise(isOn);
}

void Toggle::ShowGraphic() {
    if (Graphic* mark = graphic.Get()) mark->SetEnabled(isOn);
}

void Toggle::OnPointerClick(const PointerEventData&) {
    if (IsInteractable()) SetIsOn(!isOn);
}

void Toggle::Describe(nlohmann::ordered_json& out) const {
    Selectable::Describe(out);
    out["isOn"] = isOn;
}
