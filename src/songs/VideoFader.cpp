#include "songs/VideoFader.h"

#include "engine/core/FindObjects.h"
#include "engine/media/AudioSource.h"
#include "engine/media/VideoImage.h"
#include "engine/media/VideoPlayer.h"
#include "songs/VideoController.h"

#include <algorithm>

void VideoFader::OnCreate() {
    image = GetComponent<VideoImage>();
    source = GetComponent<AudioSource>();
    if (SceneObject* parent = Object().Parent()) controller = parent->GetComponentInChildren<VideoController>(IncludeInactive::Yes);
    if (!controller) controller = FindObjectOfType<VideoController>(IncludeInactive::Yes);
}

float VideoFader::Brightness(float current, float total) {
    float t = 1;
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
    VideoController* controls = controller.Get();
    if (!controls || !controls->Player() || !controls->Player()->IsPlaying()) return;
    const float t = Brightness(controls->CurrentTime(), controls->TotalTime());
    if (image) image->color = Color{t, t, t, 1};  // black to white; white leaves the picture as it is
    if (source) source->SetVolume(t);
}
