#pragma once
// The sound card, through SDL2: 32-bit float samples, interleaved channels. The render callback
// runs on SDL's audio thread; it must not block and must not touch main-thread state.

#include "engine/core/Result.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

class AudioDevice {
public:
    using RenderCallback = std::function<void(float* interleaved, int frames)>;

    // Opens the default output in exactly this format (SDL converts if the card differs) and starts
    // calling `render`. Fails on a machine without sound (the caller falls back to silence).
    static Result<std::unique_ptr<AudioDevice>> Open(int sampleRate, int channels, RenderCallback render);
    // Stops the device; once it returns the callback never runs again.
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // Frames per callback the device settled on.
    int BufferFrames() const { return bufferFrames; }

    // Reads a WAV file and converts it to float samples at this rate and channel count.
    static Result<std::vector<float>> LoadWav(const std::filesystem::path& path, int sampleRate, int channels);

private:
    AudioDevice() = default;
    static void Callback(void* self, std::uint8_t* stream, int length);

    std::uint32_t device = 0;
    int channels = 2;
    int bufferFrames = 0;
    RenderCallback render;
};
