/*
 * Builds each sound by adding decaying sine tones into a mono buffer, on the first call only;
 * later calls share the same clip.
 */
#include "engine/media/GeneratedSounds.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace {
// A sine tone with a 2 ms attack (no click at the start) and an exponential decay.
void AddTone(std::vector<float>& out, double startSeconds, double seconds, double hertz, double amplitude, double decay) {
    const int rate = AudioClip::sampleRate;
    const auto first = static_cast<std::size_t>(startSeconds * rate);
    const auto count = static_cast<std::size_t>(seconds * rate);
    // Samples are added, not overwritten, so tones may overlap. Toggle's second tone starts at
    // frame 2400 while the first runs to 2880, and the buffer grows to 6720 frames, 140 ms at 48
    // kHz.
    if (out.size() < first + count) out.resize(first + count, 0.0f);
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double attack = std::min(1.0, t / 0.002);
        const double release = std::min(1.0, (seconds - t) / 0.004);  // fade to zero at the end
        // A decay of 60 over 0.06 s leaves exp(-3.6), about 3 percent, which the release fades out
        // so the end does not click.
        const double envelope = amplitude * attack * release * std::exp(-t * decay);
        out[first + i] += static_cast<float>(envelope * std::sin(2 * std::numbers::pi * hertz * t));
    }
}
}  // namespace

std::shared_ptr<const AudioClip> GeneratedSounds::Click() {
    static const std::shared_ptr<const AudioClip> clip = [] {
        std::vector<float> mono;
        AddTone(mono, 0, 0.06, 1200, 0.45, 60);
        AddTone(mono, 0, 0.06, 2400, 0.12, 90);  // a little brightness
        return AudioClip::FromMono("click", mono);
    }();
    return clip;
}

std::shared_ptr<const AudioClip> GeneratedSounds::Toggle() {
    static const std::shared_ptr<const AudioClip> clip = [] {
        std::vector<float> mono;
        AddTone(mono, 0, 0.06, 660, 0.4, 25);
        AddTone(mono, 0.05, 0.09, 990, 0.4, 25);
        return AudioClip::FromMono("toggle", mono);
    }();
    return clip;
}
