/*
 * Works out rectangles on demand from the anchors, going up through the parents to the reference
 * screen. No result is stored, so a changed field counts from the next call on. Place, Stretch and
 * SetSize write the fields that Compute reads.
 */
#include "engine/widgets/RectTransform.h"

#include "engine/core/SceneObject.h"

Rect RectTransform::Compute(const Rect& parent, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot,
                            Vector2 anchoredPosition, Vector2 sizeDelta) {
    // With start 100, span 400, both anchors and the pivot at 0.5, offset 20 and delta 80, the
    // anchor point is 300, the pivot 320 and the result runs from 280 to 360.
    auto axis = [](float start, float span, float min, float max, float pivotAt, float offset, float delta,
                   float& outStart, float& outSize) {
        const float from = start + span * min;
        const float to = start + span * max;
        outSize = (to - from) + delta;
        const float pivotPoint = from + (to - from) * pivotAt + offset;
        outStart = pivotPoint - outSize * pivotAt;
    };
    Rect rect;
    axis(parent.x, parent.width, anchorMin.x, anchorMax.x, pivot.x, anchoredPosition.x, sizeDelta.x, rect.x, rect.width);
    axis(parent.y, parent.height, anchorMin.y, anchorMax.y, pivot.y, anchoredPosition.y, sizeDelta.y, rect.y, rect.height);
    return rect;
}

Rect RectTransform::RectOf(const SceneObject& object) {
    // WorldRect comes back here through ParentRect, one level higher each time, until no parent is
    // left.
    for (const SceneObject* at = &object; at; at = at->Parent())
        if (const auto* rect = at->GetComponent<RectTransform>()) return rect->WorldRect();
    return Rect{0, 0, referenceWidth, referenceHeight};
}

Rect RectTransform::ParentRect() const {
    const SceneObject* parent = Object().Parent();
    return parent ? RectOf(*parent) : Rect{0, 0, referenceWidth, referenceHeight};
}

Rect RectTransform::WorldRect() const {
    return Compute(ParentRect(), anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta);
}

Vector2 RectTransform::Size() const {
    const Rect rect = WorldRect();
    return {rect.width, rect.height};
}

void RectTransform::Place(Vector2 anchor, Vector2 position, Vector2 size) {
    anchorMin = anchorMax = pivot = anchor;
    anchoredPosition = position;
    sizeDelta = size;
}

void RectTransform::Stretch(float left, float top, float right, float bottom) {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    pivot = {0.5f, 0.5f};
    // Left 10 and right 30 in a parent 200 wide give delta -40 and offset -10: width 160, starting
    // at 10.
    sizeDelta = {-(left + right), -(top + bottom)};
    anchoredPosition = {(left - right) / 2, (top - bottom) / 2};
}

void RectTransform::SetSize(Vector2 size) {
    const Rect parent = ParentRect();
    // Takes off the anchored span that Compute adds back: size 300 across a full parent of 400
    // stores -100. The result holds for the parent's present size.
    sizeDelta = {size.x - parent.width * (anchorMax.x - anchorMin.x), size.y - parent.height * (anchorMax.y - anchorMin.y)};
}

void RectTransform::Describe(nlohmann::ordered_json& out) const {
    const Rect rect = WorldRect();
    out["rect"] = {rect.x, rect.y, rect.width, rect.height};
}
