#pragma once
// Fades a song in from black and silence over its first second and out over its last second, by
// the controls' current and total time. Sits beside the song player, on the object with the video
// image and the audio source; works only while the player plays.

#include "engine/core/Component.h"
#include "engine/core/LifeToken.h"

class AudioSource;
class VideoController;
class VideoImage;

class VideoFader : public Component {
public:
    static constexpr float fadeSeconds = 1;

    void OnCreate() override;
    void Update() override;
    bool IsAtRest() const override;  // works only while the player plays

    // How far from black and silence a clip is at `current` of `total` seconds: 0 at either end,
    // 1 from one second in to one second before the end. A total of 0 (not known) fades in only.
    static float Brightness(float current, float total);

    // Fades the playing song to black and silence over `seconds` of playing, then ends it through
    // the song player beside it. A fade under way goes on; a new song cancels it.
    void FadeOutAndEnd(float seconds);
    // Sets the picture and the sound for where the playing song is now, as this frame's update
    // would have: a song that starts after the updates is not drawn once at the last song's
    // brightness.
    void FadeNow();
    void CancelFadeOut();
    bool IsFadingOut() const { return fadeOutSeconds > 0; }

private:
    void Fade(float played, float current);
    WeakRef<VideoImage> image;
    WeakRef<AudioSource> source;
    WeakRef<VideoController> controller;
    float fadeOutSeconds = 0;  // 0: no fade-out under way
    float fadeOutPlayed = 0;   // seconds played since it began
};
