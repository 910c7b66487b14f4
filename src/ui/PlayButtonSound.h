#pragma once
// Plays a click through the sound manager whenever its object's button is clicked; clicks in quick
// succession overlap.

#include "engine/core/Component.h"
#include "engine/media/AudioClip.h"

#include <memory>

class PlayButtonSound : public Component {
public:
    std::shared_ptr<const AudioClip> audioClip;
    float volume = 1;

    void OnCreate() override;

private:
    void OnClick();
};
