/*
 * Moves a content rectangle by changing its anchoredPosition, from drags, wheel, keys or direct
 * setters. Moves are kept within the viewport by Clamp or by a clamped normalized target, both
 * worked out from the rectangles Measure returns. During a drag LateUpdate derives a velocity from
 * the content's movement between frames, and after release it glides on with it. LateUpdate also
 * compares the position with the last frame's, which is how onValueChanged hears of a move
 * whatever caused it.
 */
#include "engine/widgets/ScrollView.h"

#include "engine/core/Input.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/widgets/EventSystem.h"
#include "engine/widgets/Graphic.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/LayoutController.h"
#include "engine/widgets/RectTransform.h"
#include "engine/widgets/UiTree.h"

#include <algorithm>
#include <cmath>

// The content's layout controllers run first because they may resize it, as RecyclingRow does with
// its width; bounds read before that could be out of date.
ScrollView::Bounds ScrollView::Measure() {
    RectTransform* c = content.Get();
    if (!c) return {};
    for (Component* component : c->Object().GetComponents<Component>())
        if (auto* layout = dynamic_cast<ILayoutController*>(component); layout && component->IsEnabled()) layout->ApplyLayout();
    RectTransform* v = viewport.Get();
    return Bounds{v ? v->WorldRect() : RectTransform::RectOf(Object()), c->WorldRect()};
}

// Returns the correction it applied, zero on an axis that was within bounds. LateUpdate uses this
// to tell that a glide has hit an end.
Vector2 ScrollView::Clamp() {
    RectTransform* c = content.Get();
    if (!c) return {};
    const Bounds b = Measure();
    auto axis = [](float viewStart, float viewSize, float contentStart, float contentSize) {
        // The offset that brings the content back: start edge not past the view's start, end edge
        // not before the view's end (a short content sits at the start).
        if (contentSize <= viewSize || contentStart > viewStart) return viewStart - contentStart;
        // A view from 0 to 300 over a content from -800 to 200 leaves a gap of 100 at the end, so
        // the content moves by +100.
        const float end = contentStart + contentSize, viewEnd = viewStart + viewSize;
        return end < viewEnd ? viewEnd - end : 0.0f;
    };
    Vector2 moved{};
    if (horizontal) moved.x = axis(b.view.x, b.view.width, b.content.x, b.content.width);
    if (vertical) moved.y = axis(b.view.y, b.view.height, b.content.y, b.content.height);
    c->anchoredPosition = c->anchoredPosition + moved;
    return moved;
}

Vector2 ScrollView::NormalizedPosition() {
    const Bounds b = Measure();
    auto axis = [](float viewStart, float viewSize, float contentStart, float contentSize) {
        // A view of 300 over a content of 1000 has 700 of room, so a content start of -350 gives
        // 0.5. Without room the result is 0, which also avoids dividing by zero.
        const float room = contentSize - viewSize;
        return room <= 0 ? 0.0f : std::clamp((viewStart - contentStart) / room, 0.0f, 1.0f);
    };
    return {axis(b.view.x, b.view.width, b.content.x, b.content.width),
            axis(b.view.y, b.view.height, b.content.y, b.content.height)};
}

void ScrollView::SetNormalizedPosition(Vector2 position) {
    RectTransform* c = content.Get();
    if (!c) return;
    const Bounds b = Measure();
    auto target = [](float viewStart, float viewSize, float contentSize, float n) {
        return viewStart - std::max(0.0f, contentSize - viewSize) * std::clamp(n, 0.0f, 1.0f);
    };
    Vector2 shift{};
    // The target is a place in reference coordinates while anchoredPosition is an offset from the
    // anchor, so only the difference between target and present place is carried over.
    if (horizontal) shift.x = target(b.view.x, b.view.width, b.content.width, position.x) - b.content.x;
    if (vertical) shift.y = target(b.view.y, b.view.height, b.content.height, position.y) - b.content.y;
    c->anchoredPosition = c->anchoredPosition + shift;
    // A glide still under way would carry the content off the place just set.
    velocity = {};
}

void ScrollView::SetHorizontalNormalizedPosition(float x) { SetNormalizedPosition({x, NormalizedPosition().y}); }

Vector2 ScrollView::ContentPosition() const {
    RectTransform* c = content.Get();
    return c ? c->anchoredPosition : Vector2{};
}

void ScrollView::SetContentPosition(Vector2 position) {
    if (RectTransform* c = content.Get()) {
        c->anchoredPosition = position;
        Clamp();
    }
}

void ScrollView::OnBeginDrag(const PointerEventData& event) {
    if (!content.Get()) return;
    dragging = true;
    velocity = {};
    dragStartContent = ContentPosition();
    dragStartPointer = event.pressPosition;  // the content follows the finger from where it went down
}

void ScrollView::OnDrag(const PointerEventData& event) {
    RectTransform* c = content.Get();
    if (!dragging || !c) return;
    // Measured from the start of the drag, not added up event by event: a pointer pulled 50 past
    // an end must come back those 50 before the content moves again.
    const Vector2 moved = event.position - dragStartPointer;
    Vector2 position = dragStartContent;
    if (horizontal) position.x += moved.x;
    if (vertical) position.y += moved.y;
    c->anchoredPosition = position;
    Clamp();
}

// The velocity is kept here, for LateUpdate to glide on with.
void ScrollView::OnEndDrag(const PointerEventData&) { dragging = false; }

void ScrollView::ScrollBy(Vector2 shift) {
    RectTransform* c = content.Get();
    // OnDrag sets the position from where the drag began, so a step made during a drag would be
    // lost at the next pointer move.
    if (!c || dragging) return;
    if (!horizontal) shift.x = 0;
    if (!vertical) shift.y = 0;
    velocity = {};
    c->anchoredPosition = c->anchoredPosition + shift;
    Clamp();
}

void ScrollView::OnScroll(const PointerEventData& event) {
    // Turning the wheel up (or right) brings back what lies before (or after): the content moves
    // down (or left). A view that scrolls only across takes the ordinary vertical wheel for it.
    Vector2 shift{-event.wheel.x, event.wheel.y};
    // One notch up gives +1 across, which moves the content right by wheelStep and shows what lies
    // before; a notch to the right gives -1.
    if (horizontal && !vertical) shift = {event.wheel.y - event.wheel.x, 0};
    ScrollBy(shift * wheelStep);
}

bool ScrollView::TakesKeys() {
    if (keyStep <= 0 || !content.Get()) return false;
    if (EventSystem* system = EventSystem::Current())
        if (SceneObject* selected = system->Selected())
            if (auto* field = selected->GetComponent<InputField>(); field && field->IsFocused()) return false;
    // The view counts as seen when the graphic hit at its middle belongs to this object or one
    // below it. If nothing is hit there, the keys are not taken.
    const Rect view = Measure().view;
    Graphic* top = UiTree::Raycast({view.x + view.width / 2, view.y + view.height / 2});
    for (const SceneObject* at = top ? &top->Object() : nullptr; at; at = at->Parent())
        if (at == &Object()) return true;
    return false;
}

void ScrollView::ApplyKeys() {
    const bool back = Input::GetKeyDown(horizontal ? KeyCode::LeftArrow : KeyCode::UpArrow);
    const bool on = Input::GetKeyDown(horizontal ? KeyCode::RightArrow : KeyCode::DownArrow);
    const bool home = Input::GetKeyDown(KeyCode::Home), end = Input::GetKeyDown(KeyCode::End);
    // The key test comes first because TakesKeys lays out the content and casts a ray, which is
    // needed only in a frame with a key press.
    if (!back && !on && !home && !end) return;
    if (!TakesKeys()) return;
    if (home || end) {
        const float to = home ? 0.0f : 1.0f;
        SetNormalizedPosition({horizontal ? to : NormalizedPosition().x, vertical ? to : NormalizedPosition().y});
        return;
    }
    const float step = back ? keyStep : -keyStep;
    // ScrollBy drops the shift on an axis that does not scroll.
    ScrollBy({step, step});
}

void ScrollView::Update() { ApplyKeys(); }

void ScrollView::OnDisable() {
    dragging = false;
    velocity = {};
    // The position may change while the view is off; forgetting the old one keeps the first frame
    // back from raising onValueChanged for it.
    hasPrevious = false;
}

void ScrollView::LateUpdate() {
    RectTransform* c = content.Get();
    if (!c) return;
    const float dt = Time::DeltaTime();
    Vector2 position = c->anchoredPosition;
    if (dragging && dt > 0 && hasPrevious) {
        // The velocity follows the drag smoothly, so a flick keeps its speed after release.
        const Vector2 current = (position - previousPosition) * (1 / dt);
        // At 0.016 s a frame the velocity closes 16% of the gap to the current speed, and from 0.1
        // s on all of it. Holding still before release lets it sink towards zero.
        const float follow = std::min(1.0f, dt * 10);
        velocity = velocity + (current - velocity) * follow;
    } else if (!dragging && inertia && dt > 0) {
        // The power makes the slowing independent of the frame rate: with 0.135, a frame of 1/60 s
        // keeps about 0.967, and sixty of them keep 0.135.
        const float keep = std::pow(decelerationRate, dt);
        velocity = velocity * keep;
        // The decay alone would take very long to reach zero; below one unit per second the glide
        // ends, so that IsAtRest can become true.
        if (std::abs(velocity.x) < 1) velocity.x = 0;
        if (std::abs(velocity.y) < 1) velocity.y = 0;
        if (!horizontal) velocity.x = 0;
        if (!vertical) velocity.y = 0;
        if (velocity.x != 0 || velocity.y != 0) {
            c->anchoredPosition = position + velocity * dt;
            const Vector2 moved = Clamp();
            // Clamp had to push back on this axis, so the content is at an end and the glide stops
            // there.
            if (moved.x != 0) velocity.x = 0;
            if (moved.y != 0) velocity.y = 0;
        }
    } else if (!dragging) {
        velocity = {};
    }
    // Several moves within a frame raise one event. previousPosition is taken after the listeners
    // run, so a move made by a listener raises no further event.
    if (!(c->anchoredPosition == previousPosition) && hasPrevious) onValueChanged.Raise(NormalizedPosition());
    previousPosition = c->anchoredPosition;
    hasPrevious = true;
}

bool ScrollView::IsAtRest() const {
    const RectTransform* c = content.Get();
    if (!c) return true;
    // Without a recorded position the view is not at rest, since LateUpdate has yet to store one.
    // A position set since the last frame also counts as movement, so its event is still raised.
    return !dragging && velocity == Vector2{} && hasPrevious && c->anchoredPosition == previousPosition;
}

void ScrollView::Describe(nlohmann::ordered_json& out) const {
    const Vector2 p = ContentPosition();
    out["contentPosition"] = {p.x, p.y};
    out["inertia"] = inertia;
}
