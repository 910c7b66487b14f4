#pragma once
// Gives every toggle that exists when the scene starts, shown or hidden, the sound of this
// object's audio source. A change while the sound plays is silent, so quick changes do not
// restart it.

#include "engine/core/Component.h"
#include "engine/core/LifeToken.h"

#include <vector>

class AudioSource;
class Toggle;

class AddThisAudioToAllToggles : public Component {
public:
    AudioSource* audio = nullptr;

    void OnStart() override;
    void OnDestroy() override;
    void PlayAudio();

private:
    void OnToggleChanged(bool isOn);

    std::vector<WeakRef<Toggle>> toggles;
};
