/*
 * Turns a press into showing or hiding the controls, and offers two calls that play the video big
 * or pause it small. Creation looks the partners up once through the parent, and the other methods
 * work through those weak references, doing nothing with a partner that is not there. The "isBig"
 * flag which those two calls write is also what OnPointerDown asks before a press counts.
 */
#include "songs/VideoTouch.h"

#include "engine/media/VideoPlayer.h"
#include "engine/platform/Display.h"
#include "engine/platform/Renderer.h"
#include "engine/widgets/Animator.h"
#include "songs/VideoController.h"

void VideoTouch::OnCreate() {
    SceneObject* parent = Object().Parent();
    if (!parent) return;
    player = parent->GetComponentInChildren<VideoPlayer>(IncludeInactive::Yes);
    controller = parent->GetComponentInChildren<VideoController>(IncludeInactive::Yes);
    sizeAnimator = parent->GetComponent<Animator>();
    if (controller) controllerAnimator = controller->GetComponent<Animator>();
}

void VideoTouch::OnPointerDown(const PointerEventData&) {
    Animator* controls = controllerAnimator.Get();
    if (!controls || !controller || !sizeAnimator) return;
    if (controls->GetCurrentAnimatorStateInfo(0).normalizedTime < 1) return;  // still showing or hiding
    if (!sizeAnimator->GetBool("isBig")) return;
    controller->AnimateUI(!controls->GetBool("isOn"));
}

void VideoTouch::PlayAndBigger() {
    if (player) player->Play();
    if (sizeAnimator && !sizeAnimator->GetBool("isBig")) sizeAnimator->SetBool("isBig", true);
}

void VideoTouch::StopAndSmaller() {
    if (player) player->Pause();
    if (sizeAnimator && sizeAnimator->GetBool("isBig")) sizeAnimator->SetBool("isBig", false);
}

bool VideoTouch::IsClickedControllerArea(float heightPressed) const {
    // On a screen 1000 pixels high the bar ends at 200: a press at 199 is on it, one at 200 is
    // not. Without a renderer no press is.
    const Renderer* screen = Display::CurrentRenderer();
    return screen && heightPressed < controllerAreaShare * static_cast<float>(screen->PixelHeight());
}
