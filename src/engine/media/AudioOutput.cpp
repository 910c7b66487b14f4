/*
 * Keeps the shared mixer in a function-local static and raises the generation on each creation,
 * replacement or close, so a channel id kept from an earlier mixer can be recognised as stale. One
 * frame hook, registered once, advances whichever mixer is current.
 */
#include "engine/media/AudioOutput.h"

#include "engine/core/Engine.h"
#include "engine/core/Time.h"

#include <memory>

namespace {
std::unique_ptr<AudioMixer>& Current() {
    static std::unique_ptr<AudioMixer> mixer;
    return mixer;
}
}  // namespace

void AudioOutput::EnsureHook() {
    static bool hooked = false;
    if (hooked) return;
    hooked = true;
    Engine::AddHook(FramePhase::Input, [] {
        // The mixer is looked up anew each frame, so the hook outlives a replacement and does
        // nothing after Close.
        if (auto& mixer = Current()) mixer->Advance(Time::DeltaTime());
    });
}

AudioMixer& AudioOutput::Mixer() {
    auto& mixer = Current();
    if (!mixer) {
        mixer = AudioMixer::CreateNull();
        ++generation;
        EnsureHook();
    }
    return *mixer;
}

Status AudioOutput::Open(AudioOutputKind kind) {
    auto created = AudioMixer::Create(kind);
    Current().reset();
    ++generation;
    EnsureHook();
    if (!created) {
        Current() = AudioMixer::CreateNull();
        return Fail("no sound: " + created.Error());
    }
    Current() = std::move(created).Value();
    return {};
}

void AudioOutput::Close() {
    Current().reset();
    ++generation;
}
