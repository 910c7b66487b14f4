/*
 * Routes the static play calls to the audio source on the manager's object. Source() is the one
 * gate: it gives null without a live manager or a source, and the callers then do nothing.
 */
#include "ui/SoundManager.h"

#include "engine/core/SceneObject.h"
#include "engine/media/AudioSource.h"

namespace {
AudioSource* Source() {
    SoundManager* manager = SoundManager::instance;
    if (!manager || manager->IsDestroyed()) return nullptr;
    // A source added to the manager's object after the manager is found as well.
    if (!manager->audioSource || manager->audioSource->IsDestroyed()) manager->audioSource = manager->GetComponent<AudioSource>();
    return manager->audioSource;
}
}  // namespace

void SoundManager::OnCreate() {
    instance = this;
    audioSource = GetComponent<AudioSource>();
    if (audioSource) {
        audioSource->playOnAwake = false;
        audioSource->Stop();
    }
}

void SoundManager::OnDestroy() {
    // A newer manager may have taken over the static pointer by now, so only the one it points to
    // clears it.
    if (instance == this) instance = nullptr;
}

bool SoundManager::IsReady() { return Source() != nullptr; }

void SoundManager::PlayOneShot(std::shared_ptr<const AudioClip> clip, float volume) {
    if (AudioSource* source = Source()) source->PlayOneShot(std::move(clip), volume);
}

void SoundManager::Play(std::shared_ptr<const AudioClip> clip, float volume) {
    AudioSource* source = Source();
    if (!source) return;
    // Unlike PlayOneShot, this changes the source's own clip and volume, which stay set after the
    // sound ends.
    source->SetClip(std::move(clip));
    source->SetVolume(volume);
    source->Stop();
    source->Play();
}

void SoundManager::Stop() {
    if (AudioSource* source = Source()) source->Stop();
}

void SoundManager::Describe(nlohmann::ordered_json& out) const { out["ready"] = audioSource != nullptr; }
