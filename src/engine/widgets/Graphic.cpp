/*
 * Gives a graphic its rectangle and turns its colour and tint into the 8-bit colour drawn.
 */
#include "engine/widgets/Graphic.h"

#include "engine/core/SceneObject.h"
#include "engine/widgets/RectTransform.h"

#include <algorithm>
#include <cmath>

Rect Graphic::WorldRect() const { return RectTransform::RectOf(Object()); }

RenderColor Graphic::ToRenderColor(Color c) {
    // Clamped before scaling, so a channel above 1 stays at 255 instead of wrapping; 0.5 gives
    // 128.
    auto channel = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return RenderColor{channel(c.r), channel(c.g), channel(c.b), channel(c.a)};
}

RenderColor Graphic::DrawColor() const {
    return ToRenderColor(Color{color.r * stateTint.r, color.g * stateTint.g, color.b * stateTint.b, color.a * stateTint.a});
}
