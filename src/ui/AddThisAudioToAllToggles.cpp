/*
 * Listens to the toggles found at start and plays the audio source on a change in either
 * direction, keeping a reference to each toggle so that the listeners can be taken off again.
 */
#include "ui/AddThisAudioToAllToggles.h"

#include "engine/core/FindObjects.h"
#include "engine/media/AudioSource.h"
#include "engine/widgets/Toggle.h"

void AddThisAudioToAllToggles::OnStart() {
    audio = GetComponent<AudioSource>();
    for (Toggle* toggle : FindObjectsOfType<Toggle>(IncludeInactive::Yes)) {
        toggle->onValueChanged.Add(this, &AddThisAudioToAllToggles::OnToggleChanged);
        // Held weakly, so a toggle destroyed before this object reads as empty in OnDestroy and is
        // skipped.
        toggles.emplace_back(toggle);
    }
    SetEnabled(false);
}

void AddThisAudioToAllToggles::OnDestroy() {
    // Toggles in other scenes outlive this object; they must not call it afterwards.
    for (auto& toggle : toggles)
        if (Toggle* live = toggle.Get()) live->onValueChanged.Remove(this, &AddThisAudioToAllToggles::OnToggleChanged);
}

void AddThisAudioToAllToggles::OnToggleChanged(bool) { PlayAudio(); }

void AddThisAudioToAllToggles::PlayAudio() {
    if (audio && !audio->IsDestroyed() && !audio->IsPlaying()) audio->Play();
}
