#pragma once
// Connects the engine's frame loop to a backend: a real window (events in, a drawn frame out every
// frame) or headless (no window; an offscreen screen drawn only when a picture is asked for).
// While it lives it is the run's Display.

#include "engine/core/Event.h"
#include "engine/core/Result.h"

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

private:
    PlatformLoop() = default;
    void PollWindow();
    void Dispatch(const PlatformEvent& event);
    void DrawWindowFrame();

    Backend kind = Backend::Headless;
    std::unique_ptr<Window> window;
    std::unique_ptr<Renderer> renderer;
    HandlerId inputHook = 0;
    HandlerId renderHook = 0;
};
