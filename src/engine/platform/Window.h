#pragma once
// A desktop window on SDL2 that shows frames drawn in memory by the Renderer, and the source of the
// platform events. Main thread only. Works with SDL_VIDEODRIVER=dummy (no display) as well.

#include "engine/core/AppIdentity.h"
#include "engine/core/Result.h"
#include "engine/platform/PlatformEvents.h"
#include "engine/platform/RenderTypes.h"

#include <memory>
#include <string>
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
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // The drawable size in pixels.
    int PixelWidth() const;
    int PixelHeight() const;
    void SetSize(int width, int height);

    // Keeps the screen awake while the application wants it (a video may play for minutes
    // without any input).
    void SetScreenSleepDisabled(bool disabled);
    bool IsScreenSleepDisabled() const { return screenSleepDisabled; }

    // Every pending event, pointer positions mapped to reference coordinates by `toScreen`.
    // A close request also sets QuitRequested.
    std::vector<PlatformEvent> PollEvents(const ReferenceToScreen& toScreen);
    bool QuitRequested() const { return quitRequested; }
    void ClearQuitRequest() { quitRequested = false; }

    void StartTextInput();
    void StopTextInput();

    // Copies a frame of the drawable size to the screen.
    Status Present(SDL_Surface* frame);

private:
    explicit Window(SDL_Window* handle) : window(handle) {}

    SDL_Window* window = nullptr;
    bool quitRequested = false;
    bool screenSleepDisabled = false;
    bool inBackground = false;
};
