/*
 * Plays sound by letting SDL pull samples from a caller's render function, and separately decodes
 * WAV files into float samples of a wanted format. SDL holds a raw pointer to the heap-allocated
 * object, and its audio thread enters through the static Callback, which forwards to the stored
 * function. Open therefore fills the fields the callback reads before it unpauses the device, and
 * the destructor closes the device before those fields are destroyed.
 */
#include "engine/platform/AudioDevice.h"

#include <SDL.h>

#include <fmt/format.h>

#include <cstring>
#include <system_error>

Result<std::unique_ptr<AudioDevice>> AudioDevice::Open(int sampleRate, int channelCount, RenderCallback renderCallback) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return Fail(fmt::format("cannot start sound: {}", SDL_GetError()));
    std::unique_ptr<AudioDevice> self(new AudioDevice());
    self->channels = channelCount;
    self->render = std::move(renderCallback);
    SDL_AudioSpec wanted{};
    wanted.freq = sampleRate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = static_cast<Uint8>(channelCount);
    wanted.samples = 1024;  // about 21 ms at 48 kHz: short enough for clicks to feel immediate
    wanted.callback = &AudioDevice::Callback;
    wanted.userdata = self.get();
    SDL_AudioSpec obtained{};
    // A newly opened device is paused, so the callback cannot run before SDL_PauseAudioDevice
    // below. The final 0 permits no format changes, which keeps the rate and channel count as
    // requested.
    self->device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (self->device == 0) {
        // The text is copied first because shutting down the subsystem may change SDL's error.
        // With device still 0 the destructor skips its own SDL_QuitSubSystem, so the one here
        // balances the init.
        const std::string error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return Fail(fmt::format("cannot open the sound device: {}", error));
    }
    self->bufferFrames = obtained.samples;
    SDL_PauseAudioDevice(self->device, 0);
    return self;
}

AudioDevice::~AudioDevice() {
    if (device != 0) {
        SDL_CloseAudioDevice(device);  // waits for a running callback
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

void AudioDevice::Callback(void* userdata, std::uint8_t* stream, int length) {
    auto* self = static_cast<AudioDevice*>(userdata);
    // SDL counts bytes: a stereo buffer of 8192 bytes is 8192 / (4 * 2) = 1024 frames.
    const int frames = length / static_cast<int>(sizeof(float) * self->channels);
    if (self->render) {
        self->render(reinterpret_cast<float*>(stream), frames);
    } else {
        std::memset(stream, 0, length);
    }
}

Result<std::vector<float>> AudioDevice::LoadWav(const std::filesystem::path& path, int sampleRate, int channelCount) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return Fail(fmt::format("sound file not found: {}", path.string()));
    SDL_AudioSpec spec{};
    Uint8* data = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(path.c_str(), &spec, &data, &length))
        return Fail(fmt::format("cannot read sound {}: {}", path.string(), SDL_GetError()));
    SDL_AudioCVT cvt{};
    if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_F32SYS, static_cast<Uint8>(channelCount),
                          sampleRate) < 0) {
        SDL_FreeWAV(data);
        return Fail(fmt::format("cannot convert sound {}: {}", path.string(), SDL_GetError()));
    }
    // SDL converts in place and may need more room on the way than the source takes, so the buffer
    // is len_mult times the source length.
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(length) * std::max(cvt.len_mult, 1));
    std::memcpy(buffer.data(), data, length);
    SDL_FreeWAV(data);
    cvt.buf = buffer.data();
    cvt.len = static_cast<int>(length);
    if (cvt.needed && SDL_ConvertAudio(&cvt) != 0)
        return Fail(fmt::format("cannot convert sound {}: {}", path.string(), SDL_GetError()));
    // len_cvt is filled in by the conversion; without one the data keeps its loaded length.
    const std::size_t outBytes = cvt.needed ? static_cast<std::size_t>(cvt.len_cvt) : length;
    const std::size_t frameBytes = sizeof(float) * channelCount;
    // The division drops an incomplete last frame: 20 bytes of stereo make 20 / 8 = 2 frames, so 4
    // samples are kept and the last 4 bytes are left out.
    std::vector<float> samples((outBytes / frameBytes) * channelCount);
    std::memcpy(samples.data(), buffer.data(), samples.size() * sizeof(float));
    return samples;
}
