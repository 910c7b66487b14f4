/*
 * Draws a string in its rectangle by turning the component's settings into a TextStyle for the
 * renderer. With bestFit, Draw first lays the text out at smaller and smaller sizes until it fits,
 * and records the size used in drawnFontSize.
 */
#include "engine/widgets/Text.h"

#include "engine/platform/Renderer.h"
#include "engine/platform/Utf8.h"

#include <algorithm>
#include <cmath>

namespace {
HorizontalAlign Horizontal(TextAnchor a) {
    switch (a) {
        case TextAnchor::UpperCenter:
        case TextAnchor::MiddleCenter:
        case TextAnchor::LowerCenter: return HorizontalAlign::Center;
        case TextAnchor::UpperRight:
        case TextAnchor::MiddleRight:
        case TextAnchor::LowerRight: return HorizontalAlign::Right;
        default: return HorizontalAlign::Left;
    }
}
VerticalAlign Vertical(TextAnchor a) {
    // Counts on TextAnchor listing its values in threes, upper, middle, then lower: value 4 gives
    // row 1, Middle.
    const int row = static_cast<int>(a) / 3;
    return row == 0 ? VerticalAlign::Top : row == 1 ? VerticalAlign::Middle : VerticalAlign::Bottom;
}
}  // namespace

void Text::Draw(Renderer& renderer, const Rect& rect) {
    drawnFontSize = fontSize;
    if (text.empty()) return;
    TextStyle style;
    style.fontSize = fontSize;
    style.color = DrawColor();
    style.horizontal = Horizontal(alignment);
    style.vertical = Vertical(alignment);
    style.wrap = horizontalOverflow == HorizontalWrapMode::Wrap ? TextWrap::Words : TextWrap::None;
    // Sizes go down by 2 and stop at minFontSize: from 15 with a minimum of 10 they run 15, 13,
    // 11, 10. The minimum is used even if the text does not fit at it.
    if (bestFit) {
        const float scale = renderer.Transform().scale;
        // The layout is measured in pixels, hence the scale. At least 1, because 0 is what
        // unwrapped text passes.
        const int maxWidth = style.wrap == TextWrap::Words ? std::max(1, static_cast<int>(std::lround(rect.width * scale))) : 0;
        const int maxHeight = static_cast<int>(std::lround(rect.height * scale));
        // Smaller until the lines fit the height and no word is broken inside ("#Anima/ls").
        auto fits = [&] {
            const TextLayout& layout = renderer.Fonts().Layout(text, renderer.TextPixelSize(style.fontSize), maxWidth);
            return layout.height <= maxHeight && !layout.wordBroken;
        };
        while (style.fontSize > minFontSize && !fits()) style.fontSize = std::max(minFontSize, style.fontSize - 2);
        drawnFontSize = style.fontSize;
    }
    renderer.DrawText(text, RenderRect{rect.x, rect.y, rect.width, rect.height}, style);
}

void Text::Describe(nlohmann::ordered_json& out) const {
    // Dumps are JSON, which needs valid UTF-8: ill-formed bytes show as replacement marks.
    out["text"] = Utf8::Encode(Utf8::Decode(text));
    // The size that was set, not the one bestFit came down to.
    out["fontSize"] = fontSize;
}
