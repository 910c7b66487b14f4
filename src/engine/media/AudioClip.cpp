/*
 * Builds immutable clips: LoadWav and FromMono both bring their sound to interleaved stereo and
 * hand it to FromStereo.
 */
#include "engine/media/AudioClip.h"

#include "engine/platform/AudioDevice.h"

AudioClip::AudioClip(std::string clipName, std::vector<float> interleaved)
    : name(std::move(clipName)), samples(std::move(interleaved)) {
    // Integer division cuts to whole frames: 5 samples / 2 * 2 leaves 4.
    samples.resize(samples.size() / channels * channels);
}

Result<std::shared_ptr<const AudioClip>> AudioClip::LoadWav(const std::filesystem::path& path) {
    Result<std::vector<float>> decoded = AudioDevice::LoadWav(path, sampleRate, channels);
    if (!decoded) return decoded.TakeFailure();
    return FromStereo(path.stem().string(), std::move(decoded).Value());
}

std::shared_ptr<const AudioClip> AudioClip::FromStereo(std::string name, std::vector<float> interleaved) {
    // The constructor is private, so make_shared could not call it.
    return std::shared_ptr<const AudioClip>(new AudioClip(std::move(name), std::move(interleaved)));
}

std::shared_ptr<const AudioClip> AudioClip::FromMono(std::string name, std::span<const float> mono) {
    std::vector<float> stereo(mono.size() * 2);
    // Mono {0.1, 0.2} becomes {0.1, 0.1, 0.2, 0.2}.
    for (std::size_t i = 0; i < mono.size(); ++i) stereo[2 * i] = stereo[2 * i + 1] = mono[i];
    return FromStereo(std::move(name), std::move(stereo));
}
