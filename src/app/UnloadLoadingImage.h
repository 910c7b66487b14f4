#pragma once
// The catalogue's loading cover: shown when the scene is made, hidden once the thumbnails are
// loaded, so the child never sees a half-built row.

#include "engine/core/Component.h"
#include "engine/core/Event.h"

class UnloadLoadingImage : public Component {
public:
    // The class-wide "thumbnails loaded" notification it listens to. The thumbnail row is a later
    // piece: until it points here, the cover listens to a notification nothing raises.
    static inline Event<> placeholderLoaded;
    static inline Event<>* thumbnailsLoaded = &placeholderLoaded;

    void OnCreate() override;
    void OnDestroy() override;

    void FinishedLoad();

private:
    Event<>* subscribed = nullptr;  // what it was added to, so it leaves the same one
};
