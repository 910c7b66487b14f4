#pragma once
// Base of everything a canvas draws: a colour and whether the pointer can hit it. A graphic
// covers its object's rectangle; graphics are drawn in sibling order, so a later one covers an
// earlier one, and the last one drawn under the pointer is the one hit.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/platform/RenderTypes.h"

class Renderer;

class Graphic : public Component {
public:
    Color color{1, 1, 1, 1};
    bool raycastTarget = true;
    // Multiplies `color`; set by the selectable that uses this graphic to show pressed/disabled.
    Color stateTint{1, 1, 1, 1};

    Rect WorldRect() const;
    // The colour drawn: color × stateTint, as 8-bit channels.
    RenderColor DrawColor() const;
    virtual void Draw(Renderer& renderer, const Rect& rect) = 0;
    // Whether drawing stays inside the graphic's own rectangle.
    virtual bool ClipsToRect() const { return false; }

    static RenderColor ToRenderColor(Color color);
};
