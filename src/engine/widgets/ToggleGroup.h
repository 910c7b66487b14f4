#pragma once
// Toggles of which at most one is on: turning one on turns the others off. Without
// allowSwitchOff the last one that is on cannot be turned off. Only toggles that are enabled and
// active take part.

#include "engine/core/Component.h"
#include "engine/core/LifeToken.h"

#include <vector>

class Toggle;

class ToggleGroup : public Component {
public:
    bool allowSwitchOff = false;

    void RegisterToggle(Toggle& toggle);
    void UnregisterToggle(Toggle& toggle);
    // Called by a toggle that went on: the others go off (their listeners run).
    void NotifyToggleOn(Toggle& toggle);
    std::vector<Toggle*> ActiveToggles() const;
    std::vector<Toggle*> Toggles() const;
    bool AnyTogglesOn() const;
    void SetAllTogglesOff();

    void Describe(nlohmann::ordered_json& out) const override;

private:
    std::vector<WeakRef<Toggle>> toggles;
};
