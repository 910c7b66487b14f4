#pragma once
// Draws the interface: every enabled canvas, in draw order (see UiTree), as a drawing layer of the
// run's display. Installed once by the first canvas; the display decides when frames are drawn.

#include <cstdint>

class Renderer;

class UiRenderer {
public:
    // Subscribes to the display's drawing (once; later calls do nothing).
    static void Install();
    // Draws the interface now through `renderer` (also what the display calls).
    static void Draw(Renderer& renderer);
    // Graphics drawn by the last Draw.
    static std::size_t LastDrawCount() { return lastDrawCount; }

private:
    static inline bool installed = false;
    static inline std::size_t lastDrawCount = 0;
};
