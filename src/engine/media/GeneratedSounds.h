#pragma once
// The interface's own sounds, synthesised at start-up (no sound files to ship or license).

#include "engine/media/AudioClip.h"

#include <memory>

class GeneratedSounds {
public:
    // A short, soft, decaying blip (about 60 ms) for buttons.
    static std::shared_ptr<const AudioClip> Click();
    // A rising two-tone chirp (about 140 ms) for toggles.
    static std::shared_ptr<const AudioClip> Toggle();
};
