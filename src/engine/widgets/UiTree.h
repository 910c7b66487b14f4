#pragma once
// The order in which the interface is drawn, shared by drawing and pointer hits so that what is
// hit is what is seen on top: canvases by sorting order, inside each its subtree depth first in
// sibling order, an object's own graphics before its children. Only active objects, enabled
// components and enabled canvases take part. Under a RectMask, a subtree whose own rectangle lies
// wholly outside the mask's clip is left out, with whatever overflows that rectangle: it is neither
// drawn nor hit, and the children of a layout that knows where they lie (a long scrolling row) are
// looked at only where they meet the clip, so the cost follows what is on screen.

#include "engine/core/Math.h"

#include <functional>
#include <optional>
#include <vector>

class Canvas;
class Graphic;
class SceneObject;

class UiTree {
public:
    using Visitor = std::function<void(Graphic& graphic, const Rect& rect, const std::optional<Rect>& clip)>;

    static std::vector<Canvas*> CanvasesInDrawOrder();
    // Every graphic that draws, in draw order, with its rectangle and clip (layouts applied first).
    static void Walk(const Visitor& visit);
    // The topmost raycast target under the point, or null.
    static Graphic* Raycast(Vector2 point);

    static std::optional<Rect> Intersect(const std::optional<Rect>& clip, const Rect& rect);
};
