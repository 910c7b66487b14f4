#pragma once
// What the event system tells widgets about the pointer. A widget takes part by deriving from the
// interfaces of the events it handles; an event goes to the object hit and, when that object has
// no handler of its kind, to the nearest parent that has one (every enabled handler of that kind
// on that object is called).

#include "engine/core/Math.h"

class SceneObject;

struct PointerEventData {
    Vector2 position;       // reference coordinates, now
    Vector2 pressPosition;  // where the pointer went down
    Vector2 delta;          // movement since the previous event
    SceneObject* pressed = nullptr;  // the object hit when the pointer went down
    bool dragging = false;
    Vector2 wheel;  // scroll events: notches turned, positive to the right and up
};

class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(const PointerEventData& event) = 0;
};

class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(const PointerEventData& event) = 0;
};

class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(const PointerEventData& event) = 0;
};

// Receives a drag once the pointer has moved past the drag threshold while held.
class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void OnBeginDrag(const PointerEventData& /*event*/) {}
    virtual void OnDrag(const PointerEventData& event) = 0;
    virtual void OnEndDrag(const PointerEventData& /*event*/) {}
};

// Receives the mouse wheel turned over it.
class IScrollHandler {
public:
    virtual ~IScrollHandler() = default;
    virtual void OnScroll(const PointerEventData& event) = 0;
};

// Told when the event system's selection moves away (the pointer went down elsewhere).
class IDeselectHandler {
public:
    virtual ~IDeselectHandler() = default;
    virtual void OnDeselect() = 0;
};
