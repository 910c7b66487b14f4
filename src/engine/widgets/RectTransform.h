#pragma once
// Where a widget sits: a rectangle laid out in reference coordinates (1280x720, origin top left,
// y down) relative to the rectangle of the nearest parent that has one (the whole reference
// screen for a root).
//
// Anchors are fractions of the parent rectangle ((0,0) its top-left corner, (1,1) its bottom
// right). When both anchors of an axis are equal the widget has a fixed size (sizeDelta) on that
// axis; when they differ it stretches with the parent and sizeDelta is added to the anchored span.
// The pivot is a fraction of the widget's own rectangle; anchoredPosition is the offset of the
// pivot from the anchor point placed at the pivot's fraction between the anchors.

#include "engine/core/Component.h"
#include "engine/core/Math.h"

class RectTransform : public Component {
public:
    static constexpr float referenceWidth = 1280;
    static constexpr float referenceHeight = 720;

    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition{};
    Vector2 sizeDelta{100, 100};

    // The rectangle in reference coordinates (walks up the parents; cheap for interface depths).
    Rect WorldRect() const;
    // The parent's rectangle (the reference screen for a root).
    Rect ParentRect() const;
    Vector2 Size() const;

    // Fixed size at a point of the parent: anchors and pivot at `anchor`, pivot placed `position`
    // away from it.
    void Place(Vector2 anchor, Vector2 position, Vector2 size);
    // Fills the parent, inset by `left`, `top`, `right`, `bottom`.
    void Stretch(float left = 0, float top = 0, float right = 0, float bottom = 0);
    // Sets the size on both axes whatever the anchors (a stretched axis keeps stretching).
    void SetSize(Vector2 size);

    void Describe(nlohmann::ordered_json& out) const override;

    // The rectangle of `parent` laid out with these settings (the layout rule itself).
    static Rect Compute(const Rect& parent, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot,
                        Vector2 anchoredPosition, Vector2 sizeDelta);
    // The rectangle of an object: its own RectTransform's, else its nearest parent's, else the
    // reference screen.
    static Rect RectOf(const SceneObject& object);
};
