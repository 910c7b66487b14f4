#pragma once
// The catalogue's loading cover: shown when the scene is made, hidden once the thumbnails are
// loaded, so the child never sees a half-built row.

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "songs/ThumbnailFactory.h"

class UnloadLoadingImage : public Component {
public:
    // The class-wide "thumbnails loaded" notification it listens to.
    static inline Event<>* thumbnailsLoaded = &ThumbnailFactory::OnLoaded;

    void OnCreate() override;
    void OnDestroy() override;

    void FinishedLoad();

private:
    Event<>* subscribed = nullptr;  // what it was added to, so it leaves the same one
};
