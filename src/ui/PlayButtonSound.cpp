#include "ui/PlayButtonSound.h"

#include "engine/core/SceneObject.h"
#include "engine/widgets/Button.h"
#include "ui/SoundManager.h"

// Listens whether or not the clip is set yet: a scene built outside a load sets it just after.
void PlayButtonSound::OnCreate() {
    if (Button* button = GetComponent<Button>()) button->onClick.Add(this, &PlayButtonSound::OnClick);
}

void PlayButtonSound::OnClick() {
    if (audioClip) SoundManager::PlayOneShot(audioClip, volume);
}
