#pragma once
// The song player's screen for the catalogue scene: the video with its picture and sound, a layer
// that takes taps on the video, and the controls (a bottom bar with play/pause, elapsed time, a
// thick seek bar, total time and the autoplay toggle; a top bar with back and the title). Buttons
// are sized for a small child's finger. The controls start hidden; the whole canvas starts
// switched off until a song plays.

#include "engine/assets/Sprite.h"

#include <optional>

class Canvas;
class SceneObject;
class Toggle;
class VideoController;
class VideoPlayer;
class VideoSetter;
class VideoSlider;
class VideoTouch;
class AutoplaySongs;

struct PlayerCanvasSettings {
    Canvas* mainMenuCanvas = nullptr;        // the catalogue's canvas, switched off while a song plays
    // The catalogue's bulk (its row of cards) under the full-screen player, deactivated while a song
    // plays: a switched-off canvas draws nothing, but every frame would still walk and update it.
    SceneObject* coveredWhilePlaying = nullptr;
    AutoplaySongs* autoplaySongs = nullptr;  // the catalogue's visible songs, for autoplay
    std::optional<Sprite> playSprite;        // the play button while paused
    std::optional<Sprite> pauseSprite;       // the play button while playing
    bool autoPlayOn = false;                 // the autoplay toggle's first state
    int sortingOrder = 10;                   // above the catalogue
};

struct PlayerCanvas {
    SceneObject* root = nullptr;
    VideoPlayer* player = nullptr;
    VideoSetter* setter = nullptr;
    VideoController* controller = nullptr;
    VideoSlider* slider = nullptr;
    VideoTouch* touch = nullptr;
    Toggle* autoPlayToggle = nullptr;
};

// Builds the player under `parent` (a root when null). Its components find their partners once the
// whole tree exists.
PlayerCanvas BuildPlayerCanvas(SceneObject* parent, const PlayerCanvasSettings& settings);
