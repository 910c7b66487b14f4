#pragma once
// A sound held in memory: 32-bit float stereo at 48 kHz, interleaved. Immutable once made, so the
// audio thread can read it while the main thread still holds it.

#include "engine/core/Result.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

class AudioClip {
public:
    static constexpr int sampleRate = 48000;
    static constexpr int channels = 2;

    // Any PCM WAV file, converted to this format.
    static Result<std::shared_ptr<const AudioClip>> LoadWav(const std::filesystem::path& path);
    // Interleaved stereo samples (a trailing odd sample is dropped).
    static std::shared_ptr<const AudioClip> FromStereo(std::string name, std::vector<float> interleaved);
    // One channel, played on both.
    static std::shared_ptr<const AudioClip> FromMono(std::string name, std::span<const float> samples);

    const std::string& Name() const { return name; }
    std::span<const float> Samples() const { return samples; }
    std::int64_t Frames() const { return static_cast<std::int64_t>(samples.size() / channels); }
    // Length in seconds.
    double Length() const { return static_cast<double>(Frames()) / sampleRate; }

private:
    AudioClip(std::string clipName, std::vector<float> interleaved);

    std::string name;
    std::vector<float> samples;
};
