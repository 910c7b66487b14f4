#pragma once
// The frame loop. Order of one frame:
//   input hooks (platform events, transfers) -> input applied -> pending starts -> updates
//   -> tasks waiting for the next frame, seconds or a condition -> after-update steps
//   -> scene loads and unloads -> render hooks -> tasks waiting for the end of the frame
//   -> removal of destroyed objects

#include "engine/core/Event.h"

#include <cstdint>
#include <functional>

enum class FramePhase { Input, Render };

class Engine {
public:
    static void RunFrame();
    static void RunFrames(int count);
    // Runs frames until the predicate holds or the limit is reached; true when it held.
    static bool RunUntil(const std::function<bool()>& predicate, int frameLimit);

    static HandlerId AddHook(FramePhase phase, std::function<void()> hook);
    // Raised with true when the application goes to the background, false when it comes back.
    static Event<bool>& ApplicationPause();
    // Between a pause raised with true and the next one raised with false.
    static bool InBackground();
    static void RemoveHook(FramePhase phase, HandlerId id);

    // Drops every scene, object and task, and resets time and input (tests).
    static void Reset();
};
