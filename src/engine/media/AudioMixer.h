#pragma once
// A small software mixer for interface sounds and video soundtracks.
//
// Sources are channels with a volume and one clip of their own ("normal" playback: Play starts the
// clip from the beginning, restarting it if it plays). One-shots are fire-and-forget voices on a
// source: they overlap each other and the source's clip, scaled by the source's volume, and Stop
// ends them too.
//
// Threads: every public method is for the main thread. Commands go through a mutex-protected
// queue to the render side, which mixes on the audio thread (device output) or inside Advance (null
// output); the render side reports finished voices back the same way, so "is playing" turns false
// once the clip has really been played out, with either output.

#include "engine/core/Result.h"
#include "engine/media/AudioClip.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <unordered_map>
#include <vector>

class AudioDevice;

using AudioSourceId = std::uint32_t;

enum class AudioOutputKind {
    Device,  // the sound card
    Null,    // no sound; voices drain against the clock given to Advance
};

class AudioMixer {
public:
    static constexpr int maxVoices = 32;  // the oldest one-shot makes room beyond this

    // A Device mixer fails when there is no sound card; callers fall back to Null.
    static Result<std::unique_ptr<AudioMixer>> Create(AudioOutputKind output);
    static std::unique_ptr<AudioMixer> CreateNull();
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    AudioOutputKind Output() const { return output; }

    AudioSourceId CreateSource();
    void DestroySource(AudioSourceId source);

    void SetClip(AudioSourceId source, std::shared_ptr<const AudioClip> clip);
    std::shared_ptr<const AudioClip> Clip(AudioSourceId source) const;
    void SetVolume(AudioSourceId source, float volume);  // clamped to 0..1
    float Volume(AudioSourceId source) const;
    // Plays the source's clip from the start (nothing without a clip).
    void Play(AudioSourceId source);
    // Ends the source's clip and its one-shots.
    void Stop(AudioSourceId source);
    // True from Play until the clip has played out or is stopped; one-shots do not count.
    bool IsPlaying(AudioSourceId source);
    void PlayOneShot(AudioSourceId source, std::shared_ptr<const AudioClip> clip, float volumeScale = 1);

    // Call once per frame with the frame's time. The null output mixes that much sound; either
    // output collects the voices that finished.
    void Advance(double seconds);
    // Voices sounding as of the last mix.
    int ActiveVoices() const { return activeVoices.load(std::memory_order_relaxed); }

    // Null output only: keep every mixed sample (for tests).
    void SetCapture(bool enabled);
    std::span<const float> Captured() const { return captured; }
    void ClearCaptured() { captured.clear(); }

    // Render side: fills `frames` interleaved stereo frames. Called by the output.
    void Render(float* out, int frames);

private:
    struct Command {
        enum class Kind { Play, Stop, OneShot, Volume, Destroy } kind;
        AudioSourceId source = 0;
        std::shared_ptr<const AudioClip> clip;
        float value = 1;
        std::uint64_t generation = 0;
    };
    struct Finished {
        AudioSourceId source;
        std::uint64_t generation;  // 0 for a one-shot
        std::shared_ptr<const AudioClip> clip;  // released on the main thread, not the audio thread
    };
    struct SourceState {  // main thread
        std::shared_ptr<const AudioClip> clip;
        float volume = 1;
        std::uint64_t generation = 0;
        bool playing = false;
    };
    struct Voice {  // render side
        AudioSourceId source;
        std::shared_ptr<const AudioClip> clip;
        std::int64_t position = 0;
        float gain = 1;
        std::uint64_t generation = 0;  // 0 for a one-shot
    };

    explicit AudioMixer(AudioOutputKind kind);
    void Post(Command command);
    void Collect();
    void Apply(Command& command);
    void RemoveVoices(AudioSourceId source);

    AudioOutputKind output;
    std::unordered_map<AudioSourceId, SourceState> sources;
    AudioSourceId nextSource = 1;
    std::uint64_t nextGeneration = 1;
    double framesOwed = 0;
    bool capture = false;
    std::vector<float> captured;
    std::vector<float> scratch;

    std::mutex queueMutex;  // guards pending and finished
    std::vector<Command> pending;
    std::vector<Finished> finished;

    // Render side (audio thread, or Advance for the null output).
    std::vector<Command> applying;
    std::vector<Voice> voices;
    std::vector<Finished> done;
    std::unordered_map<AudioSourceId, float> renderVolume;
    std::atomic<int> activeVoices{0};

    std::unique_ptr<AudioDevice> device;  // last member: closed first, before the state it reads
};
