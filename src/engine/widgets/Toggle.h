#pragma once
// An on/off switch: a click flips it (within its group's rule) and onValueChanged gets the new
// state. `graphic` (the check mark) is shown while it is on.

#include "engine/core/Event.h"
#include "engine/widgets/Selectable.h"

class ToggleGroup;

class Toggle : public Selectable, public IPointerClickHandler {
public:
    Event<bool> onValueChanged;
    WeakRef<Graphic> graphic;

    bool IsOn() const { return isOn; }
    // Sets the state; listeners run when it changes. In a group that allows no switch-off, the
    // only toggle that is on stays on.
    void SetIsOn(bool value);
    ToggleGroup* Group() const { return group.Get(); }
    void SetGroup(ToggleGroup* newGroup);

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnPointerClick(const PointerEventData& event) override;
    void Describe(nlohmann::ordered_json& out) const override;

private:
    friend class ToggleGroup;
    void Set(bool value);
    void ShowGraphic();

    bool isOn = false;
    WeakRef<ToggleGroup> group;
};
