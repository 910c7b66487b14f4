#pragma once
// The toggle that opens and closes the hashtag panel. While the panel is closed a small image per
// selected hashtag (named like it) stands in for it.

#include "engine/core/Component.h"
#include "engine/core/LifeToken.h"

#include <vector>

class SceneObject;
class Toggle;
class Image;

class HashtagSwitch : public Component {
public:
    // Scene settings.
    WeakRef<SceneObject> hashtagObj;
    std::vector<WeakRef<SceneObject>> objectsToSwitchContrary;
    WeakRef<SceneObject> activatedTransform, deactivatedTransform;

    void OnCreate() override;
    void OnStart() override;
    void OnDestroy() override;

    void OnSwitched(bool isOn);
    void OnHashtagLoaded();
    void OnHashtagToggleValueChanged(bool isOn);

private:
    WeakRef<Toggle> toggle;
    std::vector<WeakRef<Toggle>> activatedToggles;
    std::vector<WeakRef<Image>> deactivatedImages;
};
