/*
 * Opens an SDL window, turns its raw events into platform events and copies finished frames onto
 * its surface. Open acquires the video subsystem, the window and a first surface in that order,
 * and the destructor gives back the window and the subsystem in reverse. PollEvents drains SDL's
 * queue through EventPump and keeps the quit and background flags in step with what it returns.
 * Drawing and size queries ask SDL for the surface each time instead of storing it.
 */
#include "engine/platform/Window.h"

#include "engine/platform/EventPump.h"

#include <SDL.h>

#include <fmt/format.h>

Result<std::unique_ptr<Window>> Window::Open(const WindowOptions& options) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return Fail(fmt::format("cannot open a window: {}", SDL_GetError()));
    Uint32 flags = SDL_WINDOW_SHOWN;
    if (options.resizing == WindowResizing::Resizable) flags |= SDL_WINDOW_RESIZABLE;
    SDL_Window* handle = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          options.width, options.height, flags);
    if (!handle) {
        // The message is copied before the clean-up, since later SDL calls can replace the text
        // SDL_GetError points to.
        const std::string error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return Fail(fmt::format("cannot open a window: {}", error));
    }
    // Asking for the surface already here makes a window that cannot be drawn into fail at
    // opening, not at the first Present.
    if (!SDL_GetWindowSurface(handle)) {
        const std::string error = SDL_GetError();
        SDL_DestroyWindow(handle);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return Fail(fmt::format("cannot draw into the window: {}", error));
    }
    return std::unique_ptr<Window>(new Window(handle));
}

Window::~Window() {
    // The screen saver setting belongs to SDL as a whole, not to this window, so it has to be
    // undone here.
    if (screenSleepDisabled) SDL_EnableScreenSaver();
    SDL_DestroyWindow(window);
    // SDL counts subsystem initialisations; this balances the one in Open.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

int Window::PixelWidth() const {
    // A resize invalidates the previous surface, so a stored pointer could dangle.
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
    // Pixels per window unit: a window 1280 units wide with a 2560 pixel surface gives 2. A zero
    // size falls back to 1 and avoids the division.
    const float perUnitX = unitsWide > 0 ? static_cast<float>(PixelWidth()) / unitsWide : 1;
    const float perUnitY = unitsHigh > 0 ? static_cast<float>(PixelHeight()) / unitsHigh : 1;
    std::vector<PlatformEvent> events;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        std::optional<PlatformEvent> translated = EventPump::Translate(event, toScreen, perUnitX, perUnitY);
        if (!translated) continue;
        switch (translated->kind) {
            case PlatformEventKind::Quit:
                quitRequested = true;
                break;
            case PlatformEventKind::EnterBackground:
                // This continues the polling loop, so a repeated background event is dropped and
                // callers see the two kinds strictly alternate.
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

void Window::StartTextInput() { SDL_StartTextInput(); }
void Window::StopTextInput() { SDL_StopTextInput(); }

Status Window::Present(SDL_Surface* frame) {
    SDL_Surface* screen = SDL_GetWindowSurface(window);
    if (!screen) return Fail(fmt::format("cannot draw into the window: {}", SDL_GetError()));
    // A frame of another size, such as one drawn just before a resize, is not copied; the surface
    // is still shown and the call succeeds.
    if (frame && frame->w == screen->w && frame->h == screen->h) {
        // The frame is opaque; copying without blending also converts to the screen's format.
        SDL_SetSurfaceBlendMode(frame, SDL_BLENDMODE_NONE);
        SDL_BlitSurface(frame, nullptr, screen, nullptr);
    }
    if (SDL_UpdateWindowSurface(window) != 0) return Fail(fmt::format("cannot show the frame: {}", SDL_GetError()));
    return {};
}
