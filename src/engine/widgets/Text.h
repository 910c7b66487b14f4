#pragma once
// A text label: UTF-8 text (an ill-formed sequence draws as a replacement mark), font size in
// reference units, colour, alignment inside its rectangle and word wrapping. With bestFit the
// font shrinks (down to minFontSize) until the wrapped text fits the rectangle's height, so a
// long text stays inside its box instead of running off it.

#include "engine/widgets/Graphic.h"

#include <string>

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };
enum class HorizontalWrapMode { Wrap, Overflow };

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
    bool bestFit = false;
    float minFontSize = 12;

    // The font size drawn last (bestFit may have shrunk it); fontSize before the first draw.
    float DrawnFontSize() const { return drawnFontSize > 0 ? drawnFontSize : fontSize; }

    void Draw(Renderer& renderer, const Rect& rect) override;
    void Describe(nlohmann::ordered_json& out) const override;

private:
    float drawnFontSize = 0;
};
