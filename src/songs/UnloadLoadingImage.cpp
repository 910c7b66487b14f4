/*
 * Activates its object on creation and deactivates it when the subscribed event is raised; with no
 * event set, the cover simply stays up.
 */
#include "songs/UnloadLoadingImage.h"

#include "engine/core/SceneObject.h"

void UnloadLoadingImage::OnCreate() {
    Object().SetActive(true);
    subscribed = thumbnailsLoaded;
    if (subscribed) subscribed->Add(this, &UnloadLoadingImage::FinishedLoad);
}

void UnloadLoadingImage::OnDestroy() {
    if (subscribed) subscribed->Remove(this, &UnloadLoadingImage::FinishedLoad);
    subscribed = nullptr;
}

void UnloadLoadingImage::FinishedLoad() { Object().SetActive(false); }
