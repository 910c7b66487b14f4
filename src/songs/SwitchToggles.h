#pragma once
// Keeps two groups of toggles exclusive (the hashtags and the filters): turning one on switches the
// other group off, and the last toggle on of both groups cannot be turned off.

#include "engine/core/Component.h"
#include "engine/core/LifeToken.h"

#include <vector>

class SceneObject;
class Toggle;

class SwitchToggles : public Component {
public:
    WeakRef<SceneObject> firstToggleParent, secondToggleParent;  // scene settings

    void OnCreate() override;
    void OnDestroy() override;
    void OnHastagLoaded();
    void Initialize();

private:
    void SetEventToToggles(const std::vector<Toggle*>& togglesToEnrollEvents, const std::vector<Toggle*>& togglesToDeactivate);
    static void DeactivateToggles(const std::vector<Toggle*>& toggles);
    bool AnyOn() const;

    std::vector<WeakRef<Toggle>> firstToggles, secondToggles;
};
