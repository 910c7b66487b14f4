/*
 * Opens an SDL window, turns SDL's events into the engine's own and puts finished frames on the
 * screen. Open chooses between the plain and the accelerated path, then creates the window and its
 * surface, and the destructor undoes this in reverse. For a frame, the caller draws into
 * DrawingSurface, or into a surface of its own when that is null, and hands it to Present.
 * PollEvents also updates the flags for quitting, background and exposure, which outlast the call.
 */
#include "engine/platform/Window.h"

#include "engine/platform/EventPump.h"

#include <SDL.h>

#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

bool Window::SoftwareOnlyGraphics(const std::filesystem::path& driFolder) {
    // Mesa's switches for software drawing.
    if (const char* software = std::getenv("LIBGL_ALWAYS_SOFTWARE"); software && std::string_view(software) != "0")
        return true;
    if (const char* driver = std::getenv("GALLIUM_DRIVER")) {
        const std::string_view name(driver);
        if (name == "llvmpipe" || name == "softpipe" || name == "swr") return true;
    }
    // A graphics card shows itself as a render node.
    std::error_code error;
    // One entry such as renderD128 is enough. The error_code forms keep this from throwing: a
    // folder that is missing or cannot be read ends the loop and counts as having no card.
    for (std::filesystem::directory_iterator it(driFolder, error), end; !error && it != end; it.increment(error))
        if (it->path().filename().string().starts_with("renderD")) return false;
    return true;
}

Result<std::unique_ptr<Window>> Window::Open(const WindowOptions& options) {
    // Without a graphics card SDL would put every frame through a texture of software OpenGL,
    // which costs more than drawing the frame; its plain framebuffer is a memory copy to the X
    // server. With a card the accelerated path stays. SDL_FRAMEBUFFER_ACCELERATION in the
    // environment still decides over both.
    if (SoftwareOnlyGraphics("/dev/dri")) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return Fail(fmt::format("cannot open a window: {}", SDL_GetError()));
    Uint32 flags = SDL_WINDOW_SHOWN;
    if (options.resizing == WindowResizing::Resizable) flags |= SDL_WINDOW_RESIZABLE;
    SDL_Window* handle = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          options.width, options.height, flags);
    if (!handle) {
        // The message is copied before the cleanup, since further SDL calls may overwrite it. Each
        // failure path releases what was set up before it.
        const std::string error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return Fail(fmt::format("cannot open a window: {}", error));
    }
    // Asking for the surface now makes a window that cannot be drawn into fail at opening rather
    // than at the first frame.
    if (!SDL_GetWindowSurface(handle)) {
        const std::string error = SDL_GetError();
        SDL_DestroyWindow(handle);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return Fail(fmt::format("cannot draw into the window: {}", error));
    }
    return std::unique_ptr<Window>(new Window(handle));
}

Window::~Window() {
    // The screen saver setting belongs to SDL as a whole, not to this window, so it would
    // otherwise stay off after the window is gone.
    if (screenSleepDisabled) SDL_EnableScreenSaver();
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

int Window::PixelWidth() const {
    // The surface is asked for on every call because SDL replaces it after a resize. The size is 0
    // when there is none.
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    return surface ? surface->w : 0;
}

int Window::PixelHeight() const {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    return surface ? surface->h : 0;
}

void Window::SetSize(int width, int height) { SDL_SetWindowSize(window, width, height); }

void Window::SetScreenSleepDisabled(bool disabled) {
    if (disabled)
        SDL_DisableScreenSaver();
    else
        SDL_EnableScreenSaver();
    screenSleepDisabled = disabled;
}

std::vector<PlatformEvent> Window::PollEvents(const ReferenceToScreen& toScreen) {
    int unitsWide = 0, unitsHigh = 0;
    SDL_GetWindowSize(window, &unitsWide, &unitsHigh);
    // Pixels per window unit: 2560 pixels across 1280 units give 2. A window without extent falls
    // back to 1 instead of dividing by zero. The ratio is taken once and holds for the whole
    // batch.
    const float perUnitX = unitsWide > 0 ? static_cast<float>(PixelWidth()) / unitsWide : 1;
    const float perUnitY = unitsHigh > 0 ? static_cast<float>(PixelHeight()) / unitsHigh : 1;
    std::vector<PlatformEvent> events;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        // Counted before translation, so events that are dropped below are included.
        ++eventCount;
        if (event.type == SDL_WINDOWEVENT) {
            const Uint8 what = event.window.event;
            if (what == SDL_WINDOWEVENT_EXPOSED || what == SDL_WINDOWEVENT_SIZE_CHANGED || what == SDL_WINDOWEVENT_SHOWN ||
                what == SDL_WINDOWEVENT_RESTORED)
                exposed = true;
        }
        std::optional<PlatformEvent> translated = EventPump::Translate(event, toScreen, perUnitX, perUnitY);
        if (!translated) continue;
        switch (translated->kind) {
            case PlatformEventKind::Quit:
                quitRequested = true;
                break;
            case PlatformEventKind::EnterBackground:
                // This continues the while loop, not the switch: a second event for a state
                // already entered is not passed on, so the caller sees background and foreground
                // in turn.
                if (inBackground) continue;
                inBackground = true;
                break;
            case PlatformEventKind::EnterForeground:
                // A window restored from maximised size was never in the background.
                if (!inBackground) continue;
                inBackground = false;
                break;
            default:
                break;
        }
        events.push_back(std::move(*translated));
    }
    return events;
}

Status Window::SetFullScreen(bool on) {
    if (SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        return Fail(fmt::format("cannot {} full screen: {}", on ? "go" : "leave", SDL_GetError()));
    // The change of size makes the picture on the screen stale, so a new one is asked for. After a
    // failure the flag is left alone.
    exposed = true;
    return {};
}

// The desktop mask includes the plain full-screen bit, so either kind of full screen counts.
bool Window::IsFullScreen() const { return (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0; }

// Passing no event structure is what leaves the event in the queue. An SDL error gives false, just
// like a timeout.
bool Window::WaitForEvent(int timeoutMilliseconds) { return SDL_WaitEventTimeout(nullptr, timeoutMilliseconds) == 1; }

bool Window::IsShown() const {
    return (SDL_GetWindowFlags(window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) == 0;
}

void Window::Raise() {
    // Restoring is limited to a minimised window, because it would take a maximised one back to
    // its smaller size.
    if (SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(window);
    SDL_RaiseWindow(window);
}

void Window::StartTextInput() { SDL_StartTextInput(); }
void Window::StopTextInput() { SDL_StopTextInput(); }

SDL_Surface* Window::DrawingSurface() const {
    SDL_Surface* screen = SDL_GetWindowSurface(window);
    if (!screen) return nullptr;
    const SDL_PixelFormat& f = *screen->format;
    // The alpha mask is not compared, so a screen whose fourth byte is unused qualifies too. A
    // 16-bit screen gives null, and Present then converts the frame.
    const bool sameChannels = f.BytesPerPixel == 4 && f.Rmask == 0x00FF0000u && f.Gmask == 0x0000FF00u && f.Bmask == 0x000000FFu;
    return sameChannels ? screen : nullptr;
}

Status Window::Present(SDL_Surface* frame) {
    SDL_Surface* screen = SDL_GetWindowSurface(window);
    if (!screen) return Fail(fmt::format("cannot draw into the window: {}", SDL_GetError()));
    // Nothing is copied when the frame is the screen itself, is null or has another size, for
    // instance after a resize since it was drawn; the window's surface is then shown with what it
    // holds.
    if (frame && frame != screen && frame->w == screen->w && frame->h == screen->h) {
        // The frame is opaque; copying without blending also converts to the screen's format.
        SDL_SetSurfaceBlendMode(frame, SDL_BLENDMODE_NONE);
        SDL_BlitSurface(frame, nullptr, screen, nullptr);
    }
    if (SDL_UpdateWindowSurface(window) != 0) return Fail(fmt::format("cannot show the frame: {}", SDL_GetError()));
    return {};
}
