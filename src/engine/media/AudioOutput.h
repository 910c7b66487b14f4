#pragma once
// The run's one audio mixer, shared by every audio source. The program opens the sound card at
// start; until then (and in tests) the null output is used, which drains voices against the frame
// clock so that "is playing" behaves as with a sound card. The mixer advances once per frame, at
// the start of the frame. Main thread only.

#include "engine/core/Result.h"
#include "engine/media/AudioMixer.h"

#include <cstdint>

class AudioOutput {
public:
    // The current mixer, opening the null output on first use.
    static AudioMixer& Mixer();
    // Replaces the mixer with one on that output; on failure the null output is used and the
    // error returned. Sources made before re-attach themselves to the new mixer.
    static Status Open(AudioOutputKind kind);
    static void Close();
    // Changes whenever the mixer is replaced (sources compare it to re-create their channel).
    static std::uint64_t Generation() { return generation; }

private:
    static void EnsureHook();
    static inline std::uint64_t generation = 0;
};
