#pragma once
// Plays the intro clip on the video player beside it, once and fully opaque, as soon as the scene
// starts; when it goes it leaves the player with no clip and no targets. The end of the clip, a
// failure and the right-arrow skip only tell the intro manager (a diagnostic line): the intro goes
// on by its own start-up steps, never by the video.

#include "engine/core/Component.h"
#include "engine/core/LifeToken.h"

#include <string>

class VideoPlayer;

class IntroVideo : public Component {
public:
    // Scene setting: the player of the intro clip.
    WeakRef<VideoPlayer> videoPlayer;
    // Set when the video is over (ended, failed, skipped or absent); reported on the next frame.
    bool continueToRunning = false;

    void OnEnable() override;
    void OnDisable() override;
    void OnStart() override;
    void Update() override;
    void OnDestroy() override;
    void Describe(nlohmann::ordered_json& out) const override;

private:
    void OnPrepareCompleted(VideoPlayer* source);
    void OnError(VideoPlayer* source, const std::string& message);
    void OnLoopPointReached(VideoPlayer* source);
};
