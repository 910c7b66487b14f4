/*
 * Fits the fixed reference area into a pixel size and converts points and rectangles between the
 * two, with one scale and two offsets that ForScreen works out.
 */
#include "engine/platform/RenderTypes.h"

#include <algorithm>
#include <cmath>

ReferenceToScreen ReferenceToScreen::ForScreen(int pixelWidth, int pixelHeight) {
    ReferenceToScreen t;
    if (pixelWidth <= 0 || pixelHeight <= 0) return t;
    // The smaller ratio wins so that both axes fit: 1600x1200 gives min(1.25, 1.67) = 1.25, hence
    // offsetX 0 and offsetY (1200 - 900) / 2 = 150.
    t.scale = std::min(pixelWidth / referenceWidth, pixelHeight / referenceHeight);
    t.offsetX = (pixelWidth - referenceWidth * t.scale) / 2;
    t.offsetY = (pixelHeight - referenceHeight * t.scale) / 2;
    return t;
}

RenderPoint ReferenceToScreen::ToScreen(RenderPoint reference) const {
    return {offsetX + reference.x * scale, offsetY + reference.y * scale};
}

RenderPoint ReferenceToScreen::ToReference(RenderPoint screen) const {
    if (scale <= 0) return {};
    return {(screen.x - offsetX) / scale, (screen.y - offsetY) / scale};
}

PixelRect ReferenceToScreen::ToScreenRect(RenderRect reference) const {
    // At scale 1.5, x 0 width 1 covers pixels 0 to 2 and x 1 width 1 covers 2 to 3.
    const int left = static_cast<int>(std::lround(offsetX + reference.x * scale));
    const int top = static_cast<int>(std::lround(offsetY + reference.y * scale));
    const int right = static_cast<int>(std::lround(offsetX + (reference.x + reference.width) * scale));
    const int bottom = static_cast<int>(std::lround(offsetY + (reference.y + reference.height) * scale));
    return {left, top, right - left, bottom - top};
}

PixelRect ReferenceToScreen::Viewport() const {
    return ToScreenRect({0, 0, referenceWidth, referenceHeight});
}
