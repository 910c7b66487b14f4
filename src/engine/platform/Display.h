#pragma once
// The run's screen: the renderer everything draws through and, in a window run, the window. Set by
// the program's main loop (an offscreen renderer for headless runs); null in tests that draw
// nothing.
//
// A frame is drawn by DrawFrame: the screen is cleared to the colour of the deepest camera that
// clears to a solid colour, then every drawing layer subscribed to OnDraw draws in subscription
// order. A window run draws every frame; a headless run draws only when a picture is asked for
// (screenshots), which gives the same pixels at a fraction of the cost.

#include "engine/core/Event.h"

#include <filesystem>

#include "engine/core/Result.h"

class Renderer;
class Window;

class Display {
public:
    static Renderer* CurrentRenderer() { return renderer; }
    static Window* CurrentWindow() { return window; }
    static void Set(Renderer* currentRenderer, Window* currentWindow);

    static Event<Renderer&>& OnDraw();
    static void DrawFrame();
    // Draws the current frame and writes it as PNG.
    static Status Screenshot(const std::filesystem::path& path);

private:
    static inline Renderer* renderer = nullptr;
    static inline Window* window = nullptr;
};
