/*
 * Drives the intro clip through the player's events: OnStart requests preparation, its completion
 * starts playback, and the end or an error sets continueToRunning. Update turns that flag into one
 * call to the intro manager, so the event handlers never call the manager themselves.
 */
#include "app/IntroVideo.h"

#include "app/IntroManager.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/media/VideoImage.h"
#include "engine/media/VideoPlayer.h"

#include <nlohmann/json.hpp>

namespace {
// The picture the player draws into: its target, else the video image beside it.
VideoImage* Picture(VideoPlayer& player) {
    if (VideoImage* target = player.targetImage.Get()) return target;
    return player.GetComponent<VideoImage>();
}
}  // namespace

void IntroVideo::OnEnable() {
    if (VideoPlayer* player = videoPlayer.Get()) {
        player->loopPointReached.Add(this, &IntroVideo::OnLoopPointReached);
        player->errorReceived.Add(this, &IntroVideo::OnError);
    }
}

void IntroVideo::OnDisable() {
    if (VideoPlayer* player = videoPlayer.Get()) {
        player->loopPointReached.Remove(this, &IntroVideo::OnLoopPointReached);
        player->errorReceived.Remove(this, &IntroVideo::OnError);
    }
}

void IntroVideo::OnStart() {
    VideoPlayer* player = videoPlayer.Get();
    // Opacity is set before the clip is checked, so a picture without a clip becomes opaque too.
    if (VideoImage* picture = player ? Picture(*player) : nullptr) picture->color.a = 1;
    // With nothing to play no player event would come, so the flag is set here and the next Update
    // reports the end.
    if (!player || !player->Clip()) {
        continueToRunning = true;
        return;
    }
    // Subscribed before Prepare, so a completion cannot be missed.
    player->prepareCompleted.Add(this, &IntroVideo::OnPrepareCompleted);
    player->Prepare();
}

void IntroVideo::OnPrepareCompleted(VideoPlayer* source) {
    // One preparation is answered once; without the removal, a later one would start the clip
    // again.
    if (VideoPlayer* player = videoPlayer.Get()) player->prepareCompleted.Remove(this, &IntroVideo::OnPrepareCompleted);
    if (!source) {
        Log::Warning("Null source player.");
        continueToRunning = true;
        return;
    }
    // Another player's completion is ignored and does not end the intro video.
    if (source != videoPlayer.Get()) return;
    if (!source->IsPrepared()) {
        Log::Warning("Source player not prepared.");
        continueToRunning = true;
        return;
    }
    source->Play();
}

void IntroVideo::OnError(VideoPlayer* /*source*/, const std::string& message) {
    Log::Warning("Video Playback Error: {}", message);
    continueToRunning = true;
}

void IntroVideo::OnLoopPointReached(VideoPlayer* /*source*/) { continueToRunning = true; }

void IntroVideo::Update() {
    if (continueToRunning) {
        if (IntroManager* manager = IntroManager::_instance) manager->VideoPlayerEnd();
        // Cleared after the report, so each ending is reported once, not on every frame.
        continueToRunning = false;
    }
    // Seen on the next frame, like the other ways the video ends.
    if (Input::GetKeyDown(KeyCode::RightArrow)) continueToRunning = true;
}

void IntroVideo::OnDestroy() {
    VideoPlayer* player = videoPlayer.Get();
    if (!player) return;
    // OnDisable leaves this subscription in place, so it is removed here in case preparation never
    // completed.
    player->prepareCompleted.Remove(this, &IntroVideo::OnPrepareCompleted);
    player->SetClip(std::nullopt);
    player->targetImage = nullptr;
    player->targetAudioSource = nullptr;
}

void IntroVideo::Describe(nlohmann::ordered_json& out) const { out["continueToRunning"] = continueToRunning; }
