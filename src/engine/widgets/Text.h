#pragma once
// A text label: UTF-8 text (an ill-formed sequence draws as a replacement mark), font size in
// reference units, colour, alignment inside its rectangle and word wrapping. With bestFit the
// font shrinks (down to minFontSize) until the wrapped text fits the rectangle's height and no
// word is broken inside, so a long text stays inside its box instead of running off it; what
// still does not fit is cut off with verticalOverflow Truncate.

#include "engine/widgets/Graphic.h"

#include <string>

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };
enum class HorizontalWrapMode { Wrap, Overflow };
enum class VerticalWrapMode { Truncate, Overflow };

class Text : public Graphic {
public:
    Text() {
        color = Color{0.1f, 0.1f, 0.1f, 1};
        raycastTarget = false;
    }

    std::string text;
    float fontSize = 28;
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    // Truncate: lines below the rectangle are cut off rather than drawn over what is below.
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Overflow;
    bool bestFit = false;
    float minFontSize = 12;

    // The font size drawn last (bestFit may have shrunk it); fontSize before the first draw.
    float DrawnFontSize() const { return drawnFontSize > 0 ? drawnFontSize : fontSize; }

    void Draw(Renderer& renderer, const Rect& rect) override;
    bool ClipsToRect() const override { return verticalOverflow == VerticalWrapMode::Truncate; }
    void Describe(nlohmann::ordered_json& out) const override;

private:
    float drawnFontSize = 0;
};
