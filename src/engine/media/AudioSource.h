#pragma once
// A sound outlet on a scene object: a clip of its own played normally (Play restarts it from the
// beginning), one-shots that overlap each other and the clip, a volume, and whether the clip is
// still playing. With playOnAwake the clip starts when the source is enabled.

#include "engine/core/Component.h"
#include "engine/media/AudioClip.h"
#include "engine/media/AudioMixer.h"
#include "engine/media/AudioStream.h"

#include <cstdint>
#include <memory>

class AudioSource : public Component {
public:
    bool playOnAwake = true;

    std::shared_ptr<const AudioClip> Clip() const { return clip; }
    void SetClip(std::shared_ptr<const AudioClip> value);
    float Volume() const { return volume; }
    void SetVolume(float value);

    void Play();
    // Plays a stream written while it plays (a video's soundtrack) in place of the clip; playing
    // the same stream again after Stop resumes it where it was.
    void PlayStream(std::shared_ptr<AudioStream> stream);
    void Stop();
    void PlayOneShot(std::shared_ptr<const AudioClip> oneShot, float volumeScale = 1);
    bool IsPlaying();

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Describe(nlohmann::ordered_json& out) const override;

private:
    // The channel in the current mixer, made (again) when needed.
    AudioSourceId Channel();

    std::shared_ptr<const AudioClip> clip;
    float volume = 1;
    AudioSourceId channel = 0;
    std::uint64_t generation = 0;
};
