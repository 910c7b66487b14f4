#pragma once
// The interface's one sound outlet, on the application manager's object: buttons and toggles play
// through the audio source of that object. Without an audio source every call is silent and
// nothing fails.

#include "engine/core/Component.h"
#include "engine/media/AudioClip.h"

#include <memory>

class AudioSource;

class SoundManager : public Component {
public:
    static inline SoundManager* instance = nullptr;
    AudioSource* audioSource = nullptr;

    // An instance exists and it has an audio source.
    static bool IsReady();
    // Plays the clip once, overlapping whatever the source plays.
    static void PlayOneShot(std::shared_ptr<const AudioClip> clip, float volume = 1);
    // Makes the clip the source's own, sets the volume and plays it from the start.
    static void Play(std::shared_ptr<const AudioClip> clip, float volume = 1);
    static void Stop();

    void OnCreate() override;
    void OnDestroy() override;
    void Describe(nlohmann::ordered_json& out) const override;
};
