#pragma once
// Taps on the video: while the video is big, a tap shows hidden controls and hides shown ones,
// unless their show or hide animation is still running. Also the big/small switch for the scene's
// buttons. The player, the controls and the "isBig" animator are found at its parent.

#include "engine/core/Component.h"
#include "engine/core/LifeToken.h"
#include "engine/widgets/PointerEvents.h"

class Animator;
class VideoController;
class VideoPlayer;

class VideoTouch : public Component, public IPointerDownHandler {
public:
    // The bottom part of the screen, as a share of its height, where the controls sit.
    static constexpr float controllerAreaShare = 0.2f;

    void OnCreate() override;
    void OnPointerDown(const PointerEventData& event) override;

    void PlayAndBigger();
    void StopAndSmaller();
    // Whether a press at `heightPressed` pixels from the bottom is on the controls' bar.
    bool IsClickedControllerArea(float heightPressed) const;

private:
    WeakRef<VideoPlayer> player;
    WeakRef<VideoController> controller;
    WeakRef<Animator> sizeAnimator;        // "isBig"
    WeakRef<Animator> controllerAnimator;  // "isOn"
};
