#pragma once
// A desktop window on SDL2 that shows frames drawn in memory by the Renderer, and the source of the
// platform events. Main thread only. Works with SDL_VIDEODRIVER=dummy (no display) as well.

#include "engine/core/AppIdentity.h"
#include "engine/core/Result.h"
#include "engine/platform/PlatformEvents.h"
#include "engine/platform/RenderTypes.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct SDL_Surface;
struct SDL_Window;

enum class WindowResizing { Resizable, Fixed };

struct WindowOptions {
    std::string title = AppIdentity::Current().name;
    int width = 1280;  // in window units (pixels on most desktops)
    int height = 720;
    WindowResizing resizing = WindowResizing::Resizable;
};

class Window {
public:
    static Result<std::unique_ptr<Window>> Open(const WindowOptions& options);
    // No graphics card to draw with: no render node in `driFolder` (/dev/dri), or Mesa told to
    // draw in software. Frames then go to the screen without OpenGL.
    static bool SoftwareOnlyGraphics(const std::filesystem::path& driFolder);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // The drawable size in pixels.
    int PixelWidth() const;
    int PixelHeight() const;
    void SetSize(int width, int height);
    // The whole screen at the desktop's resolution, or back to the window it was.
    Status SetFullScreen(bool on);
    bool IsFullScreen() const;

    // Keeps the screen awake while the application wants it (a video may play for minutes
    // without any input).
    void SetScreenSleepDisabled(bool disabled);
    bool IsScreenSleepDisabled() const { return screenSleepDisabled; }

    // Every pending event, pointer positions mapped to reference coordinates by `toScreen`.
    // A close request also sets QuitRequested.
    std::vector<PlatformEvent> PollEvents(const ReferenceToScreen& toScreen);
    bool QuitRequested() const { return quitRequested; }
    // Every event SDL gave so far, those the engine does not use too (an uncovered window, a
    // pointer entering it): each may need a picture.
    std::uint64_t EventCount() const { return eventCount; }
    // Waits until an event is there (left in the queue for PollEvents; true) or the time is up.
    bool WaitForEvent(int timeoutMilliseconds);
    // Whether the window's picture was lost or must be shown anew since the last call (uncovered,
    // resized, shown, restored).
    bool TakeExposed() { return std::exchange(exposed, false); }
    // Neither minimised nor hidden: what is drawn can be seen.
    bool IsShown() const;
    void ClearQuitRequest() { quitRequested = false; }
    // Brings the window to the person: out of the task bar when minimised, then in front of the
    // others (a maximised window keeps its size).
    void Raise();

    void StartTextInput();
    void StopTextInput();

    // The window's own picture, when frames can be drawn straight into it (32-bit pixels with the
    // renderer's channel order); none otherwise. It is replaced after a resize: fetch it anew for
    // every frame.
    SDL_Surface* DrawingSurface() const;
    // Shows a frame of the drawable size: the window's own picture as it is, any other frame
    // copied into it first.
    Status Present(SDL_Surface* frame);

private:
    explicit Window(SDL_Window* handle) : window(handle) {}

    SDL_Window* window = nullptr;
    bool quitRequested = false;
    bool screenSleepDisabled = false;
    bool inBackground = false;
    std::uint64_t eventCount = 0;
    bool exposed = false;
};
