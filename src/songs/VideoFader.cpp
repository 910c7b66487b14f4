/*
 * Sets the image colour and the audio volume from one brightness value, so picture and sound fade
 * together. Update and FadeNow both go through Fade; FadeNow passes no played time, so it cannot
 * advance a requested fade-out.
 */
#include "songs/VideoFader.h"

#include "engine/core/FindObjects.h"
#include "engine/media/AudioSource.h"
#include "engine/media/VideoImage.h"
#include "engine/media/VideoPlayer.h"
#include "engine/core/Time.h"
#include "songs/VideoController.h"
#include "songs/VideoSetter.h"

#include <algorithm>

void VideoFader::OnCreate() {
    image = GetComponent<VideoImage>();
    source = GetComponent<AudioSource>();
    if (SceneObject* parent = Object().Parent()) controller = parent->GetComponentInChildren<VideoController>(IncludeInactive::Yes);
    if (!controller) controller = FindObjectOfType<VideoController>(IncludeInactive::Yes);
}

float VideoFader::Brightness(float current, float total) {
    float t = 1;
    // The fade-in is tested first, so it wins in very short clips. At 179.75 of 180 seconds the
    // result is 0.25.
    if (current <= fadeSeconds)
        t = current;
    else if (total > 0 && total - current <= fadeSeconds)  // a length of 0 is not known: no fade-out
        t = total - current;
    return std::clamp(t, 0.0f, 1.0f);
}

bool VideoFader::IsAtRest() const {
    const VideoController* controls = controller.Get();
    return !controls || !controls->Player() || !controls->Player()->IsPlaying();
}

void VideoFader::Update() {
    if (const VideoController* controls = controller.Get()) Fade(Time::DeltaTime(), controls->CurrentTime());
}

// The controls follow the player in their own update, which may not have run since the song began.
void VideoFader::FadeNow() {
    const VideoController* controls = controller.Get();
    if (controls && controls->Player()) Fade(0, static_cast<float>(controls->Player()->Time()));
}

void VideoFader::Fade(float played, float current) {
    VideoController* controls = controller.Get();
    if (!controls || !controls->Player() || !controls->Player()->IsPlaying()) return;
    float t = Brightness(current, controls->TotalTime());
    if (IsFadingOut()) {
        fadeOutPlayed += played;
        // The darker of the two fades wins: half a second into a two-second fade-out, brightness
        // is at most 0.75.
        t = std::min(t, std::clamp(1 - fadeOutPlayed / fadeOutSeconds, 0.0f, 1.0f));
    }
    if (image) image->color = Color{t, t, t, 1};  // black to white; white leaves the picture as it is
    if (source) source->SetVolume(t);
    if (IsFadingOut() && fadeOutPlayed >= fadeOutSeconds) {
        // Cancelled before the song ends, so the fade-out is already cleared when EndSong runs.
        CancelFadeOut();
        if (VideoSetter* setter = GetComponent<VideoSetter>()) setter->EndSong();
    }
}

void VideoFader::FadeOutAndEnd(float seconds) {
    if (IsFadingOut()) return;
    // The minimum keeps the length above 0, which would mean no fade-out and is also the divisor
    // in Fade.
    fadeOutSeconds = std::max(seconds, 0.01f);
    fadeOutPlayed = 0;
}

void VideoFader::CancelFadeOut() {
    fadeOutSeconds = 0;
    fadeOutPlayed = 0;
}
