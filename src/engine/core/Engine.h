#pragma once
// The frame loop. Order of one frame:
//   input hooks (platform events, transfers) -> input applied -> pending starts -> updates
//   -> tasks waiting for the next frame, seconds or a condition -> after-update steps
//   -> scene loads and unloads -> render hooks -> tasks waiting for the end of the frame
//   -> removal of destroyed objects

#include "engine/core/Event.h"

#include <cstdint>
#include <functional>
#include <optional>

enum class FramePhase { Input, Render };

class Engine {
public:
    static void RunFrame();
    static void RunFrames(int count);
    // Runs frames until the predicate holds or the limit is reached; true when it held.
    static bool RunUntil(const std::function<bool()>& predicate, int frameLimit);

    static HandlerId AddHook(FramePhase phase, std::function<void()> hook);

    // Resting. A window run needs no frame while nothing happens; the loop asks after each frame.
    // Anything the engine does not see by itself (a platform event, a transfer under way, a picture
    // from another thread) asks for the next frame; the request holds until a frame has run.
    static void RequestFrame();
    // Whether something happened in the frame so far, or may still happen without an event: a
    // frame was asked for, input, a task ran or waits for a frame or a condition, the tree changed,
    // a scene load is pending, a component waits for its start or is not at rest. A frame that
    // follows such a frame by less than SettleSeconds counts as busy too, so what a change sets
    // off over the next frames (a layout placing what a task switched on) is never missed.
    static bool IsBusy();
    static constexpr double SettleSeconds = 0.5;
    // After a frame: how long the loop may wait for an event before the next frame. Zero when
    // busy; the time until the earliest task waiting for seconds is due; none when only an event
    // can change anything.
    static std::optional<double> RestAfterFrame();
    // Raised with true when the application goes to the background, false when it comes back.
    static Event<bool>& ApplicationPause();
    // Between a pause raised with true and the next one raised with false.
    static bool InBackground();
    static void RemoveHook(FramePhase phase, HandlerId id);

    // Drops every scene, object and task, and resets time and input (tests).
    static void Reset();
};
