#pragma once
// Connects the engine's frame loop to a backend: a real window (events in, a drawn frame out every
// frame) or headless (no window; an offscreen screen drawn only when a picture is asked for).
// While it lives it is the run's Display.

#include "engine/core/Event.h"
#include "engine/core/Result.h"

#include <chrono>
#include <cstdint>
#include <memory>

class Renderer;
class Window;
struct PlatformEvent;

enum class Backend { Headless, Window };

class PlatformLoop {
public:
    static Result<std::unique_ptr<PlatformLoop>> Open(Backend backend);
    ~PlatformLoop();
    PlatformLoop(const PlatformLoop&) = delete;
    PlatformLoop& operator=(const PlatformLoop&) = delete;

    Backend Kind() const { return kind; }

    // Full screen at the desktop's resolution, or a window; F11 switches between them. A headless
    // run keeps the choice without a window to show it. Changed tells every switch, F11's too.
    void SetFullScreen(bool on);
    bool IsFullScreen() const { return fullScreen; }
    Event<bool>& FullScreenChanged() { return fullScreenChanged; }

    // Ends a frame that began at `frameBegin` on the wall clock: a busy frame is followed by the
    // next one 1/60 s after it began, or at once when woken (FrameWake); a window run with nothing
    // to do waits for an event, the next task timer or MaxRest, whichever comes first. Fixed-step
    // runs do not wait at all.
    void AwaitNextFrame(std::chrono::steady_clock::time_point frameBegin);
    // The longest rest: what the frame loop polls without an event of its own (a message from a
    // second start) is seen at least this often.
    static constexpr std::chrono::milliseconds MaxRest{250};

private:
    PlatformLoop() = default;
    void PollWindow();
    void Dispatch(const PlatformEvent& event);
    void DrawWindowFrame();
    void SwitchOnKey();

    Backend kind = Backend::Headless;
    std::unique_ptr<Window> window;
    std::unique_ptr<Renderer> renderer;
    HandlerId inputHook = 0;
    HandlerId renderHook = 0;
    HandlerId keyHook = 0;
    bool fullScreen = false;
    Event<bool> fullScreenChanged;
    std::uint64_t eventsSeen = 0;
    bool resting = false;  // the last wait was a rest (nothing to do), not a paced frame
    bool drawn = false;  // the window shows a picture: a quiet frame need not draw it again
    std::uint64_t shownDigest = 0;  // of the picture shown (Renderer::BeginDigest)
};
