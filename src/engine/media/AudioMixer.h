#pragma once
// A small software mixer for interface sounds and video soundtracks.
//
// Sources are channels with a volume and one clip of their own ("normal" playback: Play starts the
// clip from the beginning, restarting it if it plays), or a stream written while it plays (a
// video's soundtrack; PlayStream). One-shots are fire-and-forget voices on a
// source: they overlap each other and the source's clip, scaled by the source's volume, and Stop
// ends them too.
//
// Threads: every public method is for the main thread. Commands go through a mutex-protected
// queue to the render side, which mixes on the audio thread (device output) or inside Advance (null
// output); the render side reports the voices it dropped back the same way, so "is playing" turns
// false once the clip has really been played out, with either output.
//
// The render side never allocates and never releases a clip or a stream: the main thread holds
// every clip and stream it handed over until the render side has reported dropping its voice (played out, stopped,
// evicted or refused), and releases it when it collects that report. Commands carry plain
// pointers, the voices fit in a fixed room, and the report queue has room reserved by the main
// thread for every clip it holds.

#include "engine/core/Result.h"
#include "engine/media/AudioClip.h"
#include "engine/media/AudioStream.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <type_traits>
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
    // The oldest one-shot makes room beyond this; when every voice is a source's clip, a new
    // voice is dropped at once (a clip then ends as if it had played out).
    static constexpr int maxVoices = 32;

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
    // Plays `stream` in place of the source's clip, from where its reader stands (playing the same
    // stream again after Stop resumes it). It plays until stopped or drained.
    void PlayStream(AudioSourceId source, std::shared_ptr<AudioStream> stream);
    // Ends the source's clip (or stream) and its one-shots.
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
    using VoiceToken = std::uint64_t;  // names one clip handed to the render side

    // Trivially destructible, so that dropping a command on the audio thread frees nothing.
    struct Command {
        enum class Kind { Play, Stop, OneShot, Volume, Destroy } kind;
        AudioSourceId source = 0;
        const AudioClip* clip = nullptr;  // held alive by `held` under `token`
        AudioStream* stream = nullptr;    // likewise
        VoiceToken token = 0;
        float value = 1;         // Volume and Play: the source's volume; OneShot: the scale
        float sourceVolume = 1;  // OneShot: the source's volume
        std::uint64_t generation = 0;
    };
    static_assert(std::is_trivially_destructible_v<Command>);
    struct Dropped {
        AudioSourceId source;
        std::uint64_t generation;  // 0 for a one-shot
        VoiceToken token;
    };
    struct SourceState {  // main thread
        std::shared_ptr<const AudioClip> clip;
        float volume = 1;
        std::uint64_t generation = 0;
        bool playing = false;
    };
    struct Voice {  // render side
        AudioSourceId source;
        const AudioClip* clip;  // or null for a stream
        AudioStream* stream;
        VoiceToken token;
        std::int64_t position = 0;
        float scale = 1;   // a one-shot's own volume scale
        float volume = 1;  // the source's volume
        std::uint64_t generation = 0;  // 0 for a one-shot
        bool done = false;             // played out in this mix
    };
    struct Held {
        std::shared_ptr<const AudioClip> clip;
        std::shared_ptr<AudioStream> stream;
    };

    explicit AudioMixer(AudioOutputKind kind);
    // Hands a clip or stream to the render side under a new token; it stays held until collected.
    VoiceToken Hold(Held sound);
    void Post(const Command& command);
    void Collect();
    // Render side, with queueMutex held.
    void Apply(const Command& command);
    void Drop(const Voice& voice);
    void DropVoices(AudioSourceId source, bool oneShotsToo);
    // Render side: room for one more voice, evicting the oldest one-shot when full; false when
    // every voice is a source's clip.
    bool MakeRoom();

    AudioOutputKind output;
    std::unordered_map<AudioSourceId, SourceState> sources;
    AudioSourceId nextSource = 1;
    std::uint64_t nextGeneration = 1;
    double framesOwed = 0;
    bool capture = false;
    std::vector<float> captured;
    std::vector<float> scratch;

    // Main thread: every clip and stream handed to the render side and not yet reported dropped.
    std::unordered_map<VoiceToken, Held> held;
    VoiceToken nextToken = 1;
    std::vector<Dropped> collecting;

    std::mutex queueMutex;  // guards pending and dropped
    std::vector<Command> pending;
    // Invariant: capacity >= held.size(), so the render side appends without allocating (each
    // held clip is reported at most once, and stays held until its report is collected).
    std::vector<Dropped> dropped;

    // Render side (audio thread, or Advance for the null output).
    std::vector<Voice> voices;  // capacity maxVoices, never exceeded
    std::array<Dropped, maxVoices> playedOut{};
    std::atomic<int> activeVoices{0};

    std::unique_ptr<AudioDevice> device;  // last member: closed first, before the state it reads
};
