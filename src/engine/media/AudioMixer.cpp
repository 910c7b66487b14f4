#include "engine/media/AudioMixer.h"

#include "engine/platform/AudioDevice.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int nullBlockFrames = 1024;
}

AudioMixer::AudioMixer(AudioOutputKind kind) : output(kind) {
    voices.reserve(maxVoices + 1);
    done.reserve(maxVoices + 1);
}

AudioMixer::~AudioMixer() { device.reset(); }

Result<std::unique_ptr<AudioMixer>> AudioMixer::Create(AudioOutputKind kind) {
    std::unique_ptr<AudioMixer> mixer(new AudioMixer(kind));
    if (kind == AudioOutputKind::Device) {
        AudioMixer* self = mixer.get();
        auto opened = AudioDevice::Open(AudioClip::sampleRate, AudioClip::channels,
                                        [self](float* out, int frames) { self->Render(out, frames); });
        if (!opened) return opened.TakeFailure();
        mixer->device = std::move(opened).Value();
    }
    return mixer;
}

std::unique_ptr<AudioMixer> AudioMixer::CreateNull() { return std::move(Create(AudioOutputKind::Null)).Value(); }

AudioSourceId AudioMixer::CreateSource() {
    const AudioSourceId id = nextSource++;
    sources.emplace(id, SourceState{});
    return id;
}

void AudioMixer::DestroySource(AudioSourceId source) {
    if (sources.erase(source) == 0) return;
    Post({Command::Kind::Destroy, source, nullptr, 1, 0});
}

void AudioMixer::SetClip(AudioSourceId source, std::shared_ptr<const AudioClip> clip) {
    auto found = sources.find(source);
    if (found != sources.end()) found->second.clip = std::move(clip);
}

std::shared_ptr<const AudioClip> AudioMixer::Clip(AudioSourceId source) const {
    auto found = sources.find(source);
    return found == sources.end() ? nullptr : found->second.clip;
}

void AudioMixer::SetVolume(AudioSourceId source, float volume) {
    auto found = sources.find(source);
    if (found == sources.end()) return;
    volume = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
    found->second.volume = volume;
    Post({Command::Kind::Volume, source, nullptr, volume, 0});
}

float AudioMixer::Volume(AudioSourceId source) const {
    auto found = sources.find(source);
    return found == sources.end() ? 0.0f : found->second.volume;
}

void AudioMixer::Play(AudioSourceId source) {
    auto found = sources.find(source);
    if (found == sources.end()) return;
    SourceState& state = found->second;
    state.generation = nextGeneration++;
    state.playing = state.clip != nullptr && state.clip->Frames() > 0;
    // Without a clip this still ends a clip that plays, as restarting with nothing would.
    Post({Command::Kind::Play, source, state.playing ? state.clip : nullptr, state.volume, state.generation});
}

void AudioMixer::Stop(AudioSourceId source) {
    auto found = sources.find(source);
    if (found == sources.end()) return;
    found->second.playing = false;
    found->second.generation = nextGeneration++;  // a late "finished" of the old clip changes nothing
    Post({Command::Kind::Stop, source, nullptr, 1, 0});
}

bool AudioMixer::IsPlaying(AudioSourceId source) {
    Collect();
    auto found = sources.find(source);
    return found != sources.end() && found->second.playing;
}

void AudioMixer::PlayOneShot(AudioSourceId source, std::shared_ptr<const AudioClip> clip, float volumeScale) {
    if (!clip || clip->Frames() == 0 || sources.find(source) == sources.end()) return;
    volumeScale = std::isnan(volumeScale) ? 0.0f : std::max(volumeScale, 0.0f);
    Post({Command::Kind::OneShot, source, std::move(clip), volumeScale, 0});
}

void AudioMixer::Post(Command command) {
    std::lock_guard lock(queueMutex);
    pending.push_back(std::move(command));
}

void AudioMixer::Collect() {
    std::vector<Finished> reported;
    {
        std::lock_guard lock(queueMutex);
        reported.swap(finished);
    }
    for (const Finished& f : reported) {
        if (f.generation == 0) continue;
        auto found = sources.find(f.source);
        if (found != sources.end() && found->second.generation == f.generation) found->second.playing = false;
    }
    // `reported` releases the finished clips here, on the main thread.
}

void AudioMixer::Advance(double seconds) {
    if (output == AudioOutputKind::Null && seconds > 0) {
        framesOwed += seconds * AudioClip::sampleRate;
        // A hair of tolerance so that 60 frames of 1/60 s are exactly one second of sound.
        auto frames = static_cast<std::int64_t>(framesOwed + 1e-6);
        framesOwed = std::max(0.0, framesOwed - static_cast<double>(frames));
        scratch.resize(static_cast<std::size_t>(nullBlockFrames) * AudioClip::channels);
        while (frames > 0) {
            const int block = static_cast<int>(std::min<std::int64_t>(frames, nullBlockFrames));
            Render(scratch.data(), block);
            if (capture) captured.insert(captured.end(), scratch.begin(), scratch.begin() + block * AudioClip::channels);
            frames -= block;
        }
    }
    Collect();
}

void AudioMixer::SetCapture(bool enabled) {
    capture = enabled && output == AudioOutputKind::Null;
    if (!capture) captured.clear();
}

void AudioMixer::RemoveVoices(AudioSourceId source) {
    for (Voice& v : voices)
        if (v.source == source) done.push_back({v.source, v.generation, std::move(v.clip)});
    std::erase_if(voices, [&](const Voice& v) { return v.source == source; });
}

void AudioMixer::Apply(Command& c) {
    switch (c.kind) {
        case Command::Kind::Volume:
            renderVolume[c.source] = c.value;
            break;
        case Command::Kind::Play: {
            renderVolume[c.source] = c.value;
            for (Voice& v : voices)
                if (v.source == c.source && v.generation != 0) {
                    done.push_back({v.source, v.generation, std::move(v.clip)});
                    v.generation = ~0ull;  // marked for removal below
                }
            std::erase_if(voices, [](const Voice& v) { return v.generation == ~0ull; });
            if (c.clip) voices.push_back({c.source, std::move(c.clip), 0, 1, c.generation});
            break;
        }
        case Command::Kind::Stop:
            RemoveVoices(c.source);
            break;
        case Command::Kind::Destroy:
            RemoveVoices(c.source);
            renderVolume.erase(c.source);
            break;
        case Command::Kind::OneShot:
            if (static_cast<int>(voices.size()) >= maxVoices) {
                auto oldest = std::find_if(voices.begin(), voices.end(), [](const Voice& v) { return v.generation == 0; });
                if (oldest == voices.end()) break;
                done.push_back({oldest->source, 0, std::move(oldest->clip)});
                voices.erase(oldest);
            }
            voices.push_back({c.source, std::move(c.clip), 0, c.value, 0});
            break;
    }
}

void AudioMixer::Render(float* out, int frames) {
    {
        std::lock_guard lock(queueMutex);
        applying.swap(pending);
    }
    for (Command& c : applying) Apply(c);
    applying.clear();

    const int channels = AudioClip::channels;
    std::fill(out, out + static_cast<std::ptrdiff_t>(frames) * channels, 0.0f);
    for (Voice& v : voices) {
        auto volume = renderVolume.find(v.source);
        const float gain = v.gain * (volume == renderVolume.end() ? 1.0f : volume->second);
        const std::span<const float> samples = v.clip->Samples();
        const std::int64_t count = std::min<std::int64_t>(frames, v.clip->Frames() - v.position);
        const float* from = samples.data() + v.position * channels;
        for (std::int64_t i = 0; i < count * channels; ++i) out[i] += from[i] * gain;
        v.position += count;
        if (v.position >= v.clip->Frames()) done.push_back({v.source, v.generation, std::move(v.clip)});
    }
    std::erase_if(voices, [](const Voice& v) { return v.clip == nullptr; });
    for (std::int64_t i = 0; i < static_cast<std::int64_t>(frames) * channels; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
    activeVoices.store(static_cast<int>(voices.size()), std::memory_order_relaxed);

    if (!done.empty()) {
        std::lock_guard lock(queueMutex);
        for (Finished& f : done) finished.push_back(std::move(f));
    }
    done.clear();
}
