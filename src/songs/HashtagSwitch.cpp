/*
 * Opens and closes the hashtag panel with its own toggle, and lets small images mirror the hashtag
 * toggles. OnCreate collects the toggles and images under two parents; the images start to follow
 * once HashtagManager raises OnLoaded. A toggle and its image are paired by object name alone.
 */
#include "songs/HashtagSwitch.h"

#include "engine/core/SceneObject.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Toggle.h"
#include "songs/HashtagManager.h"

void HashtagSwitch::OnCreate() {
    toggle = Object().GetComponent<Toggle>();
    if (SceneObject* parent = activatedTransform.Get())
        for (Toggle* t : parent->GetComponentsInChildren<Toggle>(IncludeInactive::Yes)) activatedToggles.emplace_back(t);
    // An Image on the parent itself is left out, so only the ones below it are paired.
    if (SceneObject* parent = deactivatedTransform.Get())
        for (Image* image : parent->GetComponentsInChildren<Image>(IncludeInactive::Yes))
            if (&image->Object() != parent) deactivatedImages.emplace_back(image);
    HashtagManager::OnLoaded.Add(this, &HashtagSwitch::OnHashtagLoaded);
}

void HashtagSwitch::OnStart() {
    Toggle* own = toggle.Get();
    if (!own) return;
    own->onValueChanged.Add(this, &HashtagSwitch::OnSwitched);
    // The listener hears only later changes, so the present state is applied by hand.
    OnSwitched(own->IsOn());
}

void HashtagSwitch::OnDestroy() { HashtagManager::OnLoaded.Remove(this, &HashtagSwitch::OnHashtagLoaded); }

void HashtagSwitch::OnSwitched(bool isOn) {
    if (SceneObject* panel = hashtagObj.Get()) panel->SetActive(isOn);
    for (const auto& object : objectsToSwitchContrary)
        if (SceneObject* o = object.Get()) o->SetActive(!isOn);
}

void HashtagSwitch::OnHashtagLoaded() {
    for (const auto& t : activatedToggles)
        if (Toggle* hashtag = t.Get()) hashtag->onValueChanged.Add(this, &HashtagSwitch::OnHashtagToggleValueChanged);
    OnHashtagToggleValueChanged(true);
}

// The argument is ignored: each image is set again from its own toggle, so one call serves
// whichever toggle changed. An image without a toggle of its name stays as it is.
void HashtagSwitch::OnHashtagToggleValueChanged(bool) {
    for (const auto& t : activatedToggles)
        for (const auto& i : deactivatedImages) {
            Toggle* hashtag = t.Get();
            Image* image = i.Get();
            if (hashtag && image && hashtag->Object().name == image->Object().name) image->Object().SetActive(hashtag->IsOn());
        }
}
