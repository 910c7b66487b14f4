#pragma once
// Plain value types of the drawing layer. The user interface is laid out in a fixed reference
// resolution and scaled to the screen, letter-boxed, so the same layout fits every window.

#include <cstdint>

struct RenderColor {
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
    bool operator==(const RenderColor&) const = default;
};

// A rectangle in reference coordinates (origin top left, y down).
struct RenderRect {
    float x = 0, y = 0, width = 0, height = 0;
    bool operator==(const RenderRect&) const = default;
};

struct RenderPoint {
    float x = 0, y = 0;
    bool operator==(const RenderPoint&) const = default;
};

// A rectangle in whole pixels (of the screen, or of a picture for sprite rectangles).
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const PixelRect&) const = default;
};

// Maps reference coordinates to screen pixels: uniform scale, centred, with black bars on the
// two sides that do not fit.
struct ReferenceToScreen {
    static constexpr float referenceWidth = 1280;
    static constexpr float referenceHeight = 720;

    float scale = 1;
    float offsetX = 0;
    float offsetY = 0;

    static ReferenceToScreen ForScreen(int pixelWidth, int pixelHeight);

    RenderPoint ToScreen(RenderPoint reference) const;
    // The inverse, for pointer input given in screen pixels.
    RenderPoint ToReference(RenderPoint screen) const;
    // Edges are rounded separately, so rectangles that touch in reference space touch on screen.
    PixelRect ToScreenRect(RenderRect reference) const;
    // The screen area the reference rectangle 1280x720 covers.
    PixelRect Viewport() const;

    bool operator==(const ReferenceToScreen&) const = default;
};
