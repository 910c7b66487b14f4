/*
 * Passes playback on to a channel of the shared mixer, while the component keeps its own clip and
 * volume to set up a new channel from. A channel id holds only for the output generation it was
 * made under. Methods that start or change sound go through Channel, which rebuilds a stale one;
 * those that stop or query check the generation and do nothing.
 */
#include "engine/media/AudioSource.h"

#include "engine/media/AudioOutput.h"

#include <algorithm>
#include <cmath>

AudioSourceId AudioSource::Channel() {
    // Must come before the check below, since first use opens the null output and raises the
    // generation.
    AudioMixer& mixer = AudioOutput::Mixer();
    if (channel == 0 || generation != AudioOutput::Generation()) {
        channel = mixer.CreateSource();
        generation = AudioOutput::Generation();
        mixer.SetVolume(channel, volume);
        mixer.SetClip(channel, clip);
    }
    return channel;
}

void AudioSource::SetClip(std::shared_ptr<const AudioClip> value) {
    clip = std::move(value);
    AudioOutput::Mixer().SetClip(Channel(), clip);
}

void AudioSource::SetVolume(float value) {
    // NaN would pass through clamp unchanged, so it is turned into silence first.
    volume = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
    AudioOutput::Mixer().SetVolume(Channel(), volume);
}

void AudioSource::Play() {
    const AudioSourceId id = Channel();
    AudioOutput::Mixer().Play(id);
}

void AudioSource::PlayStream(std::shared_ptr<AudioStream> stream) {
    const AudioSourceId id = Channel();
    AudioOutput::Mixer().PlayStream(id, std::move(stream));
}

void AudioSource::Stop() {
    if (channel == 0 || generation != AudioOutput::Generation()) return;
    AudioOutput::Mixer().Stop(channel);
}

void AudioSource::PlayOneShot(std::shared_ptr<const AudioClip> oneShot, float volumeScale) {
    const AudioSourceId id = Channel();
    AudioOutput::Mixer().PlayOneShot(id, std::move(oneShot), volumeScale);
}

bool AudioSource::IsPlaying() {
    if (channel == 0 || generation != AudioOutput::Generation()) return false;
    return AudioOutput::Mixer().IsPlaying(channel);
}

void AudioSource::OnEnable() {
    if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() {
    if (channel != 0 && generation == AudioOutput::Generation()) AudioOutput::Mixer().DestroySource(channel);
    channel = 0;
}

void AudioSource::Describe(nlohmann::ordered_json& out) const {
    if (clip) out["clip"] = clip->Name();
    out["volume"] = volume;
}
