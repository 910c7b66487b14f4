/*
 * Mixes playing sounds into stereo blocks, split between a control side and a render side. The
 * control side keeps each source's state and queues commands; Render applies them at the start of
 * a block and mixes the voices. Commands and voices carry raw pointers, kept valid by an entry in
 * the held map under a token. When a voice ends, its token travels back through the dropped list,
 * and Collect releases the sound and updates the playing flag. Render is called by the device, or
 * by Advance when the output is Null.
 */
#include "engine/media/AudioMixer.h"

#include "engine/platform/AudioDevice.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int nullBlockFrames = 1024;
}

// Room for the full number of voices up front: MakeRoom keeps the count below it before each push,
// so adding a voice in Render does not allocate.
AudioMixer::AudioMixer(AudioOutputKind kind) : output(kind) { voices.reserve(maxVoices); }

// The device goes first, because its callback uses the voices and queues that are destroyed after
// it.
AudioMixer::~AudioMixer() { device.reset(); }

Result<std::unique_ptr<AudioMixer>> AudioMixer::Create(AudioOutputKind kind) {
    std::unique_ptr<AudioMixer> mixer(new AudioMixer(kind));
    if (kind == AudioOutputKind::Device) {
        // The callback keeps this raw pointer. It stays valid when the unique_ptr is returned, as
        // the mixer itself does not move.
        AudioMixer* self = mixer.get();
        auto opened = AudioDevice::Open(AudioClip::sampleRate, AudioClip::channels,
                                        [self](float* out, int frames) { self->Render(out, frames); });
        if (!opened) return opened.TakeFailure();
        mixer->device = std::move(opened).Value();
    }
    return mixer;
}

// Create can fail only while opening a device, which Null skips, so the value is there.
std::unique_ptr<AudioMixer> AudioMixer::CreateNull() { return std::move(Create(AudioOutputKind::Null)).Value(); }

AudioSourceId AudioMixer::CreateSource() {
    const AudioSourceId id = nextSource++;
    sources.emplace(id, SourceState{});
    return id;
}

void AudioMixer::DestroySource(AudioSourceId source) {
    if (sources.erase(source) == 0) return;
    Post({.kind = Command::Kind::Destroy, .source = source});
}

void AudioMixer::SetClip(AudioSourceId source, std::shared_ptr<const AudioClip> clip) {
    auto found = sources.find(source);
    // Affects the next Play only; a voice already playing keeps its old clip through the held map.
    if (found != sources.end()) found->second.clip = std::move(clip);
}

std::shared_ptr<const AudioClip> AudioMixer::Clip(AudioSourceId source) const {
    auto found = sources.find(source);
    return found == sources.end() ? nullptr : found->second.clip;
}

void AudioMixer::SetVolume(AudioSourceId source, float volume) {
    auto found = sources.find(source);
    if (found == sources.end()) return;
    // NaN is handled apart because clamp would let it through into the mix.
    volume = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
    found->second.volume = volume;
    Post({.kind = Command::Kind::Volume, .source = source, .value = volume});
}

float AudioMixer::Volume(AudioSourceId source) const {
    auto found = sources.find(source);
    return found == sources.end() ? 0.0f : found->second.volume;
}

void AudioMixer::Play(AudioSourceId source) {
    auto found = sources.find(source);
    if (found == sources.end()) return;
    SourceState& state = found->second;
    // Each start gets a new number, by which Collect tells the end of this sound from the end of
    // an earlier one.
    state.generation = nextGeneration++;
    state.playing = state.clip != nullptr && state.clip->Frames() > 0;
    // Without a clip this still ends a clip that plays, as restarting with nothing would.
    Command play{.kind = Command::Kind::Play, .source = source, .value = state.volume, .generation = state.generation};
    if (state.playing) {
        play.clip = state.clip.get();
        play.token = Hold({state.clip, nullptr});
    }
    Post(play);
}

void AudioMixer::PlayStream(AudioSourceId source, std::shared_ptr<AudioStream> stream) {
    auto found = sources.find(source);
    if (found == sources.end()) return;
    SourceState& state = found->second;
    state.generation = nextGeneration++;
    // A null stream ends what the source plays, like Play without a clip. The source's own clip
    // stays set either way.
    state.playing = stream != nullptr;
    Command play{.kind = Command::Kind::Play, .source = source, .value = state.volume, .generation = state.generation};
    if (stream) {
        play.stream = stream.get();
        play.token = Hold({nullptr, std::move(stream)});
    }
    Post(play);
}

void AudioMixer::Stop(AudioSourceId source) {
    auto found = sources.find(source);
    if (found == sources.end()) return;
    found->second.playing = false;
    found->second.generation = nextGeneration++;  // a late "finished" of the old clip changes nothing
    Post({.kind = Command::Kind::Stop, .source = source});
}

bool AudioMixer::IsPlaying(AudioSourceId source) {
    // Ends reported by Render reach the playing flag only through Collect, so it runs first.
    Collect();
    auto found = sources.find(source);
    return found != sources.end() && found->second.playing;
}

void AudioMixer::PlayOneShot(AudioSourceId source, std::shared_ptr<const AudioClip> clip, float volumeScale) {
    auto found = sources.find(source);
    if (!clip || clip->Frames() == 0 || found == sources.end()) return;
    // The scale may exceed 1; only the finished mix is limited. One-shots leave the source's
    // playing flag alone.
    volumeScale = std::isnan(volumeScale) ? 0.0f : std::max(volumeScale, 0.0f);
    const AudioClip* sound = clip.get();
    Post({.kind = Command::Kind::OneShot,
          .source = source,
          .clip = sound,
          .token = Hold({std::move(clip), nullptr}),
          .value = volumeScale,
          .sourceVolume = found->second.volume});
}

AudioMixer::VoiceToken AudioMixer::Hold(Held sound) {
    const VoiceToken token = nextToken++;
    held.emplace(token, std::move(sound));
    return token;
}

void AudioMixer::Post(const Command& command) {
    std::lock_guard lock(queueMutex);
    pending.push_back(command);
    // A held sound comes back through the dropped list at most once, so room for all held sounds
    // means Render never has to grow it. With 9 held and room for 8, this reserves 16.
    if (dropped.capacity() < held.size()) dropped.reserve(std::max(held.size(), 2 * dropped.capacity()));
}

void AudioMixer::Collect() {
    {
        std::lock_guard lock(queueMutex);
        // Copied rather than swapped out, so the dropped list keeps the room that Post reserved.
        collecting.assign(dropped.begin(), dropped.end());
        dropped.clear();
    }
    for (const Dropped& d : collecting) {
        held.erase(d.token);  // the sound's last holder may be here: released on the main thread
        // Generation 0 marks a one-shot, which has no playing flag to clear.
        if (d.generation == 0) continue;
        auto found = sources.find(d.source);
        // If generation 5 ended but Play has since given the source 6, the numbers differ and it
        // still counts as playing.
        if (found != sources.end() && found->second.generation == d.generation) found->second.playing = false;
    }
    collecting.clear();
}

void AudioMixer::Advance(double seconds) {
    if (output == AudioOutputKind::Null && seconds > 0) {
        framesOwed += seconds * AudioClip::sampleRate;
        // A hair of tolerance so that 60 frames of 1/60 s are exactly one second of sound.
        auto frames = static_cast<std::int64_t>(framesOwed + 1e-6);
        // The fraction carries over: steps of 1/144 s owe 333.33 frames each and render 333, 333,
        // then 334. The max is needed because the tolerance can round up to slightly more than was
        // owed.
        framesOwed = std::max(0.0, framesOwed - static_cast<double>(frames));
        scratch.resize(static_cast<std::size_t>(nullBlockFrames) * AudioClip::channels);
        while (frames > 0) {
            // 2000 frames are rendered as blocks of 1024 and 976, so the scratch buffer never
            // needs more than one block.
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

// Needs queueMutex held; it is reached only through Apply, which Render calls under the lock.
void AudioMixer::Drop(const Voice& voice) { dropped.push_back({voice.source, voice.generation, voice.token}); }

void AudioMixer::DropVoices(AudioSourceId source, bool oneShotsToo) {
    std::erase_if(voices, [&](const Voice& v) {
        // Without oneShotsToo only the voice started by Play or PlayStream goes, and the source's
        // one-shots ring on.
        const bool goes = v.source == source && (oneShotsToo || v.generation != 0);
        if (goes) Drop(v);
        return goes;
    });
}

bool AudioMixer::MakeRoom() {
    if (static_cast<int>(voices.size()) < maxVoices) return true;
    // Voices are appended and erased in order, so the first one-shot found is the oldest. Played
    // clips and streams are never pushed out; if they fill every place, the new voice is refused.
    auto oldest = std::find_if(voices.begin(), voices.end(), [](const Voice& v) { return v.generation == 0; });
    if (oldest == voices.end()) return false;
    Drop(*oldest);
    voices.erase(oldest);
    return true;
}

void AudioMixer::Apply(const Command& c) {
    switch (c.kind) {
        case Command::Kind::Volume:
            for (Voice& v : voices)
                if (v.source == c.source) v.volume = c.value;
            break;
        case Command::Kind::Play: {
            // Comes before MakeRoom, so a restarted source frees its own place first, and before
            // the check for a sound, so an empty Play still ends the old one.
            DropVoices(c.source, false);
            if (!c.clip && !c.stream) break;
            const Voice voice{c.source, c.clip, c.stream, c.token, 0, 1, c.value, c.generation};
            // Brings the source's remaining one-shots to the same volume.
            for (Voice& v : voices)
                if (v.source == c.source) v.volume = c.value;
            if (MakeRoom())
                voices.push_back(voice);
            else
                Drop(voice);
            break;
        }
        case Command::Kind::Stop:
        case Command::Kind::Destroy:
            DropVoices(c.source, true);
            break;
        case Command::Kind::OneShot: {
            // The command's value is the one-shot's own scale; the source's volume is kept apart
            // so that later Volume commands can change it alone.
            const Voice voice{c.source, c.clip, nullptr, c.token, 0, c.value, c.sourceVolume, 0};
            if (MakeRoom())
                voices.push_back(voice);
            else
                Drop(voice);
            break;
        }
    }
}

void AudioMixer::Render(float* out, int frames) {
    {
        std::lock_guard lock(queueMutex);
        for (const Command& c : pending) Apply(c);
        pending.clear();  // keeps its room: nothing is released here
    }

    const int channels = AudioClip::channels;
    // Voices are added onto the buffer, so it must start silent.
    std::fill(out, out + static_cast<std::ptrdiff_t>(frames) * channels, 0.0f);
    std::size_t ended = 0;
    for (Voice& v : voices) {
        const float gain = v.scale * v.volume;
        if (v.stream) {
            v.stream->MixInto(out, static_cast<std::size_t>(frames), gain);
            v.done = v.stream->Drained();
        } else {
            const std::span<const float> samples = v.clip->Samples();
            // The last block of a clip is shorter: of 1500 frames, a second block of 1024 mixes
            // 476 and the voice is done.
            const std::int64_t count = std::min<std::int64_t>(frames, v.clip->Frames() - v.position);
            const float* from = samples.data() + v.position * channels;
            for (std::int64_t i = 0; i < count * channels; ++i) out[i] += from[i] * gain;
            v.position += count;
            v.done = v.position >= v.clip->Frames();
        }
        if (v.done) playedOut[ended++] = {v.source, v.generation, v.token};
    }
    std::erase_if(voices, [](const Voice& v) { return v.done; });
    // Limited after all voices are summed: 0.8 + 0.6 gives 1.4, which becomes 1.0.
    for (std::int64_t i = 0; i < static_cast<std::int64_t>(frames) * channels; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
    activeVoices.store(static_cast<int>(voices.size()), std::memory_order_relaxed);

    if (ended > 0) {
        // Reported only after the last read of the samples, since Collect may free a sound as soon
        // as it sees the token.
        std::lock_guard lock(queueMutex);
        dropped.insert(dropped.end(), playedOut.begin(), playedOut.begin() + static_cast<std::ptrdiff_t>(ended));
    }
}
