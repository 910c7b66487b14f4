/*
 * Subscribes to the button at creation, and only if a clip is already set and a button is found.
 */
#include "ui/PlayButtonSound.h"

#include "engine/core/SceneObject.h"
#include "engine/widgets/Button.h"
#include "ui/SoundManager.h"

void PlayButtonSound::OnCreate() {
    if (!audioClip) return;
    if (Button* button = GetComponent<Button>()) button->onClick.Add(this, &PlayButtonSound::OnClick);
}

void PlayButtonSound::OnClick() { SoundManager::PlayOneShot(audioClip, volume); }
