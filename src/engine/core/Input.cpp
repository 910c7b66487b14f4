/*
 * Queues key, pointer, wheel and text events and replays them once per frame, in arrival order,
 * into the state the getters read. BeginFrame first clears what belongs to a single frame; held
 * keys, the pointer's position and its held flag carry over.
 */
#include "engine/core/Input.h"

void Input::PressKey(KeyCode key) { queue.push_back({Pending::Kind::KeyDown, key, 0, 0, {}}); }
void Input::ReleaseKey(KeyCode key) { queue.push_back({Pending::Kind::KeyUp, key, 0, 0, {}}); }
void Input::PointerDown(float x, float y) { queue.push_back({Pending::Kind::PointerDown, KeyCode::None, x, y, {}}); }
void Input::PointerMove(float x, float y) { queue.push_back({Pending::Kind::PointerMove, KeyCode::None, x, y, {}}); }
void Input::PointerUp(float x, float y) { queue.push_back({Pending::Kind::PointerUp, KeyCode::None, x, y, {}}); }
void Input::Wheel(float x, float y, float notchesX, float notchesY) {
    queue.push_back({Pending::Kind::Wheel, KeyCode::None, x, y, {}, notchesX, notchesY});
}
void Input::TypeText(const std::string& text) { queue.push_back({Pending::Kind::Text, KeyCode::None, 0, 0, text}); }

void Input::Apply(const Pending& event) {
    switch (event.kind) {
        case Pending::Kind::KeyDown:
            // A repeated key-down while the key is held is no new press, so this test must precede
            // the insert.
            if (!held.count(event.key)) down.insert(event.key);
            held.insert(event.key);
            break;
        case Pending::Kind::KeyUp:
            // A release counts only if the key was held; erase returns 0 otherwise.
            if (held.erase(event.key)) up.insert(event.key);
            break;
        case Pending::Kind::PointerDown:
            if (!pointer.held) pointer.wentDown = true;
            pointer.held = true;
            break;
        case Pending::Kind::PointerUp:
            if (pointer.held) pointer.wentUp = true;
            pointer.held = false;
            break;
        case Pending::Kind::PointerMove:
            break;
        case Pending::Kind::Wheel:
            // Adds up within a frame: events of 1 and 0.5 notches read as 1.5.
            pointer.wheelX += event.notchesX;
            pointer.wheelY += event.notchesY;
            break;
        case Pending::Kind::Text:
            typed += event.text;
            return;
    }
    // Key events carry 0, 0 as their position, which would otherwise throw the pointer to the
    // origin.
    if (event.kind == Pending::Kind::PointerDown || event.kind == Pending::Kind::PointerMove ||
        event.kind == Pending::Kind::PointerUp || event.kind == Pending::Kind::Wheel) {
        pointer.x = event.x;
        pointer.y = event.y;
    }
}

void Input::BeginFrame() {
    down.clear();
    up.clear();
    pointer.wentDown = false;
    pointer.wentUp = false;
    pointer.wheelX = pointer.wheelY = 0;
    typed.clear();
    // A pointer that goes down and up between two frames is seen as a press and a release in the
    // same frame; widgets that need a drag get the moves spread over frames by the caller.
    std::vector<Pending> events;
    // Leaves the queue empty, so no event is applied twice.
    events.swap(queue);
    for (const auto& event : events) Apply(event);
}

// Held keys are dropped without being reported as released, and a key-up arriving later for one of
// them is ignored.
void Input::Reset() {
    queue.clear();
    down.clear();
    up.clear();
    held.clear();
    pointer = {};
    typed.clear();
}

// The one-frame marks last until the next BeginFrame, so a frame that saw a press is still not
// quiet when it ends.
bool Input::IsQuiet() {
    return queue.empty() && down.empty() && up.empty() && held.empty() && typed.empty() && !pointer.held &&
           !pointer.wentDown && !pointer.wentUp && pointer.wheelX == 0 && pointer.wheelY == 0;
}
