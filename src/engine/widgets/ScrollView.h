#pragma once
// Scrolls a content rectangle inside a viewport by dragging. The content never leaves the
// viewport's edges (a content smaller than the viewport stays at its start). With inertia the
// content keeps moving after the drag ends and slows down by decelerationRate (the part of the
// velocity left after one second); without it, it stops where it was let go.
//
// The viewport should carry a RectMask (clipping) and a raycast target, so a drag on an empty
// part of it scrolls too. Positions: normalized 0 at the start (left/top), 1 at the end.
//
// The mouse wheel over it scrolls it (a vertical wheel scrolls a horizontal-only view along). With
// a keyStep the arrow keys scroll it too, and Home and End jump to its ends, while it can be seen
// (nothing covers its middle) and no input field takes the typing.

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/LifeToken.h"
#include "engine/core/Math.h"
#include "engine/widgets/PointerEvents.h"

class RectTransform;

class ScrollView : public Component, public IDragHandler, public IScrollHandler {
public:
    WeakRef<RectTransform> content;
    WeakRef<RectTransform> viewport;  // none: its own rectangle
    bool horizontal = true;
    bool vertical = false;
    bool inertia = true;
    float decelerationRate = 0.135f;
    float wheelStep = 120;  // reference units per wheel notch
    float keyStep = 0;      // reference units per arrow key press; 0: the keys leave it alone
    Event<Vector2> onValueChanged;

    Vector2 Velocity() const { return velocity; }
    void StopMovement() { velocity = {}; }
    bool IsDragging() const { return dragging; }

    Vector2 NormalizedPosition();
    void SetNormalizedPosition(Vector2 position);
    float HorizontalNormalizedPosition() { return NormalizedPosition().x; }
    void SetHorizontalNormalizedPosition(float x);
    // The content's anchored position (what the drag moves).
    Vector2 ContentPosition() const;
    void SetContentPosition(Vector2 position);

    void OnBeginDrag(const PointerEventData& event) override;
    void OnDrag(const PointerEventData& event) override;
    void OnEndDrag(const PointerEventData& event) override;
    void OnScroll(const PointerEventData& event) override;
    void Update() override;
    void LateUpdate() override;
    // Neither dragged nor gliding, and its content where the last frame left it.
    bool IsAtRest() const override;
    void OnDisable() override;
    void Describe(nlohmann::ordered_json& out) const override;

private:
    struct Bounds {
        Rect view;
        Rect content;
    };
    Bounds Measure();
    // Moves the content back inside the viewport; true on an axis where it had to.
    Vector2 Clamp();
    // Moves the content by `shift` on the axes it scrolls on, kept inside the viewport.
    void ScrollBy(Vector2 shift);
    bool TakesKeys();
    void ApplyKeys();

    Vector2 velocity;
    Vector2 dragStartContent;
    Vector2 dragStartPointer;
    Vector2 previousPosition;
    bool dragging = false;
    bool hasPrevious = false;
};
