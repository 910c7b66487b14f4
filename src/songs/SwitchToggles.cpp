/*
 * Links two groups of toggles so that switching one on clears the other group, and the last one on
 * cannot be switched off. Initialize runs when HashtagManager reports its data loaded, collects
 * the toggles below both parents and gives each a handler with weak references to the opposite
 * group. Toggles within one group are not switched off by this rule.
 */
#include "songs/SwitchToggles.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/widgets/Toggle.h"
#include "songs/HashtagManager.h"

#include <algorithm>

void SwitchToggles::OnCreate() { HashtagManager::OnLoaded.Add(this, &SwitchToggles::OnHastagLoaded); }
// OnLoaded is reached through the class, not through an instance held here, so the handler must be
// removed before this component goes.
void SwitchToggles::OnDestroy() { HashtagManager::OnLoaded.Remove(this, &SwitchToggles::OnHastagLoaded); }
void SwitchToggles::OnHastagLoaded() { Initialize(); }

void SwitchToggles::Initialize() {
    SceneObject* first = firstToggleParent.Get();
    SceneObject* second = secondToggleParent.Get();
    if (!first || !second) {
        Log::Error("Toggles are not initialized.");
        return;
    }
    const std::vector<Toggle*> firstGroup = first->GetComponentsInChildren<Toggle>();
    const std::vector<Toggle*> secondGroup = second->GetComponentsInChildren<Toggle>();
    firstToggles.assign(firstGroup.begin(), firstGroup.end());
    secondToggles.assign(secondGroup.begin(), secondGroup.end());
    SetEventToToggles(firstGroup, secondGroup);
    SetEventToToggles(secondGroup, firstGroup);
}

bool SwitchToggles::AnyOn() const {
    // A toggle that no longer exists counts as off.
    auto on = [](const WeakRef<Toggle>& t) { return t && t->IsOn(); };
    return std::any_of(firstToggles.begin(), firstToggles.end(), on) ||
           std::any_of(secondToggles.begin(), secondToggles.end(), on);
}

void SwitchToggles::SetEventToToggles(const std::vector<Toggle*>& togglesToEnrollEvents,
                                      const std::vector<Toggle*>& togglesToDeactivate) {
    for (Toggle* toggle : togglesToEnrollEvents) {
        WeakRef<Toggle> self = toggle;
        std::vector<WeakRef<Toggle>> others(togglesToDeactivate.begin(), togglesToDeactivate.end());
        WeakRef<SwitchToggles> owner = this;
        toggle->onValueChanged.Add([self, others, owner](bool isOn) {
            SwitchToggles* rule = owner.Get();
            if (!rule) return;
            // Say A is on in the first group and B in the second is tapped: B's handler switches A
            // off. Should A's handler then run with false, AnyOn finds B on and leaves A off.
            // Tapping B off finds nothing on, so B is switched on again.
            if (isOn) {
                std::vector<Toggle*> live;
                for (const auto& other : others)
                    if (Toggle* t = other.Get()) live.push_back(t);
                DeactivateToggles(live);
            } else if (!rule->AnyOn()) {
                if (Toggle* t = self.Get()) t->SetIsOn(true);
            }
        });
    }
}

void SwitchToggles::DeactivateToggles(const std::vector<Toggle*>& toggles) {
    for (Toggle* toggle : toggles) toggle->SetIsOn(false);
}
