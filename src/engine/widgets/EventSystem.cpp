/*
 * Turns the pointer state of each frame into down, drag, up, click and wheel calls on widgets.
 * Update acts only in the system that Current picks. A press looks up its targets once and stores
 * them as weak references; moves and the release work from those, so a widget destroyed during the
 * press is passed over. Event deltas are measured from lastPosition, so an event has to be built
 * before that is moved on.
 */
#include "engine/widgets/EventSystem.h"

#include "engine/core/Input.h"
#include "engine/widgets/Graphic.h"
#include "engine/widgets/UiTree.h"

#include <algorithm>
#include <cmath>

EventSystem* EventSystem::Current() {
    for (const auto& system : instances)
        if (EventSystem* live = system.Get(); live && live->IsActiveAndEnabled()) return live;
    return nullptr;
}

Graphic* EventSystem::RaycastTopmost(Vector2 point) { return UiTree::Raycast(point); }

void EventSystem::OnEnable() {
    std::erase_if(instances, [](const WeakRef<EventSystem>& s) { return !s.Get(); });
    for (const auto& system : instances)
        if (system.Get() == this) return;
    instances.emplace_back(this);
}

void EventSystem::OnDisable() {
    std::erase_if(instances, [this](const WeakRef<EventSystem>& s) { return !s.Get() || s.Get() == this; });
    pointerDown = dragging = false;
}

void EventSystem::SetSelected(SceneObject* object) {
    SceneObject* previous = selected.Get();
    if (previous == object) return;
    // Stored before the old object is told, so its OnDeselect already sees the new selection.
    selected = object;
    if (previous) Execute<IDeselectHandler>(previous, [](IDeselectHandler& h) { h.OnDeselect(); });
}

PointerEventData EventSystem::EventAt(Vector2 at) const {
    PointerEventData event;
    event.position = at;
    event.pressPosition = pressPosition;
    event.delta = at - lastPosition;
    event.pressed = hit.Get();
    event.dragging = dragging;
    return event;
}

void EventSystem::Update() {
    if (Current() != this) return;
    const PointerState& pointer = Input::Pointer();
    const Vector2 at{pointer.x, pointer.y};
    // This order lets a press and release within one frame both arrive, and gives a drag its last
    // position before it ends.
    if (pointer.wentDown) PointerWentDown(at);
    if (pointerDown && (pointer.held || pointer.wentUp) && !(at == lastPosition)) PointerMoved(at);
    if (pointer.wentUp && pointerDown) PointerWentUp(at);
    if (pointer.wheelX != 0 || pointer.wheelY != 0) WheelTurned(at, {pointer.wheelX, pointer.wheelY});
}

void EventSystem::WheelTurned(Vector2 at, Vector2 notches) {
    Graphic* target = UiTree::Raycast(at);
    SceneObject* handler = HandlerUpwards<IScrollHandler>(target ? &target->Object() : nullptr);
    PointerEventData event = EventAt(at);
    event.wheel = notches;
    Execute<IScrollHandler>(handler, [&](IScrollHandler& h) { h.OnScroll(event); });
}

void EventSystem::PointerWentDown(Vector2 at) {
    pointerDown = true;
    dragging = false;
    eligibleForClick = true;
    pressPosition = lastPosition = at;
    Graphic* target = UiTree::Raycast(at);
    SceneObject* object = target ? &target->Object() : nullptr;
    hit = object;
    // Each kind of handler is searched for separately, so a button inside a scroll view can take
    // the click while the view takes the drag.
    clickTarget = HandlerUpwards<IPointerClickHandler>(object);
    dragTarget = HandlerUpwards<IDragHandler>(object);
    SceneObject* down = HandlerUpwards<IPointerDownHandler>(object);
    // Without a down handler the click handler counts as pressed, so it still gets the up event
    // and the selection.
    press = down ? down : clickTarget.Get();
    // The selection follows the press: pressing elsewhere ends typing into an input field.
    SetSelected(press.Get());
    const PointerEventData event = EventAt(at);
    Execute<IPointerDownHandler>(down, [&](IPointerDownHandler& h) { h.OnPointerDown(event); });
}

void EventSystem::PointerMoved(Vector2 at) {
    SceneObject* drag = dragTarget.Get();
    if (drag && !dragging) {
        const Vector2 moved = at - pressPosition;
        // The distance is taken from the press, not from the last move: an offset of (6, 8) is
        // exactly 10 and starts the drag.
        if (std::hypot(moved.x, moved.y) >= dragThreshold) {
            dragging = true;
            // Moving from the press point to begin the drag is part of it.
            const Vector2 saved = lastPosition;
            // Pressed at x 0 and moved to 6, then 12: the begin event gets a delta of 12, the
            // OnDrag after it 6.
            lastPosition = pressPosition;
            const PointerEventData begin = EventAt(at);
            lastPosition = saved;
            Execute<IDragHandler>(drag, [&](IDragHandler& h) { h.OnBeginDrag(begin); });
            // When the pressed object takes the drag itself it stays pressed, and a release over
            // it can still click.
            if (press.Get() != drag) {
                // Another widget took the drag: the pressed one is let go without a click.
                const PointerEventData up = EventAt(at);
                Execute<IPointerUpHandler>(press.Get(), [&](IPointerUpHandler& h) { h.OnPointerUp(up); });
                press.Reset();
                eligibleForClick = false;
            }
        }
    }
    if (dragging) {
        const PointerEventData event = EventAt(at);
        Execute<IDragHandler>(dragTarget.Get(), [&](IDragHandler& h) { h.OnDrag(event); });
    }
    lastPosition = at;
}

void EventSystem::PointerWentUp(Vector2 at) {
    const PointerEventData event = EventAt(at);
    SceneObject* pressed = press.Get();
    Execute<IPointerUpHandler>(pressed, [&](IPointerUpHandler& h) { h.OnPointerUp(event); });
    if (pressed && eligibleForClick) {
        Graphic* under = UiTree::Raycast(at);
        SceneObject* releaseClick = HandlerUpwards<IPointerClickHandler>(under ? &under->Object() : nullptr);
        // Handlers are compared, not the graphics hit, so pressing a button's label and releasing
        // on its background still clicks.
        if (releaseClick && releaseClick == clickTarget.Get())
            Execute<IPointerClickHandler>(releaseClick, [&](IPointerClickHandler& h) { h.OnPointerClick(event); });
    }
    if (dragging) Execute<IDragHandler>(dragTarget.Get(), [&](IDragHandler& h) { h.OnEndDrag(event); });
    pointerDown = dragging = eligibleForClick = false;
    hit.Reset();
    press.Reset();
    clickTarget.Reset();
    dragTarget.Reset();
}

void EventSystem::Describe(nlohmann::ordered_json& out) const {
    out["current"] = Current() == this;
    if (SceneObject* s = selected.Get()) out["selected"] = s->Path();
}
