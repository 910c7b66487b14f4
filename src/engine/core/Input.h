#pragma once
// Keys and the pointer as the frame sees them: "went down this frame", "released this frame",
// "held". The platform loop and automation feed events at any time; they are queued and take
// effect together at the start of the next frame, so a press between frames is seen by that frame.

#include <set>
#include <string>
#include <vector>

enum class KeyCode {
    None,
    Escape,  // also the Android back key
    Return,
    Space,
    Backspace,
    Tab,
    LeftArrow,
    RightArrow,
    UpArrow,
    DownArrow,
    Home,
    End,
    Delete,
    F11,
};

struct PointerState {
    float x = 0;  // reference-resolution coordinates
    float y = 0;
    bool held = false;
    bool wentDown = false;
    bool wentUp = false;
    float wheelX = 0;  // wheel notches turned this frame: positive to the right
    float wheelY = 0;  // and away from the person (up)
};

class Input {
public:
    static bool GetKeyDown(KeyCode key) { return down.count(key) > 0; }
    static bool GetKeyUp(KeyCode key) { return up.count(key) > 0; }
    static bool GetKey(KeyCode key) { return held.count(key) > 0; }

    static const PointerState& Pointer() { return pointer; }
    // Text typed this frame (UTF-8).
    static const std::string& TypedText() { return typed; }

    static void PressKey(KeyCode key);
    static void ReleaseKey(KeyCode key);
    static void PointerDown(float x, float y);
    static void PointerMove(float x, float y);
    static void PointerUp(float x, float y);
    // The wheel turned by (notchesX, notchesY) with the pointer at (x, y).
    static void Wheel(float x, float y, float notchesX, float notchesY);
    static void TypeText(const std::string& text);

    // Nothing queued, nothing went down or up this frame, no wheel turned, no text typed, no key or
    // pointer held.
    static bool IsQuiet();

    // Applies the queued events; called by the engine at the start of each frame.
    static void BeginFrame();
    static void Reset();

private:
    struct Pending {
        enum class Kind { KeyDown, KeyUp, PointerDown, PointerMove, PointerUp, Wheel, Text } kind;
        KeyCode key = KeyCode::None;
        float x = 0, y = 0;
        std::string text;
        float notchesX = 0, notchesY = 0;
    };
    static void Apply(const Pending& event);

    static inline std::vector<Pending> queue;
    static inline std::set<KeyCode> down, up, held;
    static inline PointerState pointer;
    static inline std::string typed;
};
