/*
 * Walks the canvases and their objects, working out each rectangle from its parent's on the way
 * down and handing every visible graphic to a visitor. Masks narrow the clip as the walk descends.
 * Drawing and Raycast share this walk, so a pointer query applies layouts as well.
 */
#include "engine/widgets/UiTree.h"

#include "engine/core/FindObjects.h"
#include "engine/widgets/Canvas.h"
#include "engine/widgets/Graphic.h"
#include "engine/widgets/LayoutController.h"
#include "engine/widgets/RectMask.h"
#include "engine/widgets/RectTransform.h"

#include <algorithm>

namespace {
// Whether two rectangles share any point (a rectangle holds its left and top edges, not its right
// and bottom ones, as Rect::Contains has it).
bool Meet(const Rect& a, const Rect& b) {
    // Touching edges do not meet: 0..10 and 10..20 fail on 10 < 10. A rectangle of zero width
    // still meets one it lies strictly inside.
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// The clip is passed by value, so a mask narrows it for its own subtree and leaves siblings
// untouched.
void WalkObject(SceneObject& object, const Rect& parentRect, std::optional<Rect> clip, const UiTree::Visitor& visit,
                bool isRoot) {
    if (object.IsDestroyed() || !object.IsActiveSelf()) return;
    // An object without an enabled RectTransform takes its parent's rectangle.
    Rect rect = parentRect;
    bool masks = false;
    ILayoutController* placing = nullptr;  // the one layout of this object, if it has exactly one
    // With two or more, placing holds just the last one, so its answer is not used to skip
    // children.
    int layouts = 0;
    for (const auto& component : object.Components()) {
        if (component->IsDestroyed() || !component->IsEnabled()) continue;
        if (!isRoot && dynamic_cast<Canvas*>(component.get())) continue;  // nested canvas: enabled
        if (auto* rt = dynamic_cast<RectTransform*>(component.get()))
            rect = RectTransform::Compute(parentRect, rt->anchorMin, rt->anchorMax, rt->pivot, rt->anchoredPosition,
                                          rt->sizeDelta);
        if (auto* layout = dynamic_cast<ILayoutController*>(component.get())) {
            // Runs before the children are walked, so what it changes on them counts in this same
            // walk.
            layout->ApplyLayout();
            placing = layout;
            ++layouts;
        }
        if (dynamic_cast<RectMask*>(component.get())) masks = true;
    }
    if (!isRoot)
        if (auto* nested = object.GetComponent<Canvas>(); nested && !nested->IsEnabled()) return;
    // Wholly outside the mask it is under: nothing of this subtree shows or takes the pointer.
    if (clip && !isRoot && !Meet(rect, *clip)) return;
    // A second pass, because the rectangle is final only after all components were seen, whatever
    // their order.
    for (const auto& component : object.Components()) {
        if (component->IsDestroyed() || !component->IsEnabled()) continue;
        if (auto* graphic = dynamic_cast<Graphic*>(component.get())) visit(*graphic, rect, clip);
    }
    // Done after the object's own graphics were visited, so a mask cuts the children but not the
    // graphics beside it.
    if (masks) clip = UiTree::Intersect(clip, rect);
    // A long row under a mask: only the children its layout puts within the clip are looked at.
    if (clip && layouts == 1)
        if (const auto within = placing->ChildrenWithin(rect, *clip)) {
            for (SceneObject* child : *within) WalkObject(*child, rect, clip, visit, false);
            return;
        }
    // Reached without a clip, with no single layout, or when the layout gives no list. An empty
    // list is still an answer and ends above.
    for (const auto& child : object.Children()) WalkObject(*child, rect, clip, visit, false);
}
}  // namespace

std::optional<Rect> UiTree::Intersect(const std::optional<Rect>& clip, const Rect& rect) {
    if (!clip) return rect;
    const float left = std::max(clip->x, rect.x), top = std::max(clip->y, rect.y);
    const float right = std::min(clip->x + clip->width, rect.x + rect.width);
    const float bottom = std::min(clip->y + clip->height, rect.y + rect.height);
    // Rectangles that do not overlap give an empty clip, not a missing one: 0..10 with 20..30 has
    // left 20 and right 10, so the width is 0. A missing clip would mean unclipped.
    return Rect{left, top, std::max(0.0f, right - left), std::max(0.0f, bottom - top)};
}

std::vector<Canvas*> UiTree::CanvasesInDrawOrder() {
    std::vector<Canvas*> roots;
    for (Canvas* canvas : InSceneOrder(Canvas::Instances())) {
        if (!canvas->IsEnabled()) continue;
        const SceneObject* parent = canvas->Object().Parent();
        // The search starts at the parent, so a canvas does not find itself.
        if (parent && parent->GetComponentInParent<Canvas>()) continue;  // drawn with its outer canvas
        roots.push_back(canvas);
    }
    // Stable, so canvases with equal sortingOrder keep their scene order.
    std::stable_sort(roots.begin(), roots.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return roots;
}

void UiTree::Walk(const Visitor& visit) {
    for (Canvas* canvas : CanvasesInDrawOrder()) {
        SceneObject& root = canvas->Object();
        const SceneObject* parent = root.Parent();
        // A canvas without a parent object is laid out against the reference size, with its corner
        // at 0, 0.
        const Rect parentRect = parent ? RectTransform::RectOf(*parent)
                                       : Rect{0, 0, RectTransform::referenceWidth, RectTransform::referenceHeight};
        WalkObject(root, parentRect, std::nullopt, visit, true);
    }
}

Graphic* UiTree::Raycast(Vector2 point) {
    Graphic* top = nullptr;
    Walk([&](Graphic& graphic, const Rect& rect, const std::optional<Rect>& clip) {
        if (!graphic.raycastTarget || !rect.Contains(point)) return;
        if (clip && !clip->Contains(point)) return;
        // Later graphics are drawn over earlier ones, so each hit replaces the one before and the
        // last is the topmost.
        top = &graphic;
    });
    return top;
}
