#pragma once
// What the operating system reports, as plain records the engine can consume without knowing SDL.
// Pointer positions are already in reference coordinates (see ReferenceToScreen).

#include <string>

enum class Key {
    Unknown,
    Escape,
    Back,  // the Android back key
    Return,
    Space,
    Backspace,
    Tab,
    Delete,
    Home,
    End,
    Left,
    Right,
    Up,
    Down,
    F11,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
};

enum class PlatformEventKind {
    KeyDown,
    KeyUp,
    PointerDown,
    PointerMove,
    PointerUp,
    Wheel,  // the mouse wheel or a touchpad's two-finger scroll, at the pointer
    TextInput,
    Quit,             // the window was closed or the system asked the program to end
    EnterBackground,  // the application was hidden (minimised, or sent behind on a phone)
    EnterForeground,  // and came back
    Resized,          // the drawable size changed; width and height are in pixels
};

struct PlatformEvent {
    PlatformEventKind kind = PlatformEventKind::Quit;
    Key key = Key::Unknown;  // KeyDown, KeyUp
    bool repeat = false;     // KeyDown held long enough to repeat
    float x = 0;             // Pointer*, Wheel: reference coordinates
    float y = 0;
    float wheelX = 0;        // Wheel: notches, positive to the right
    float wheelY = 0;        // and away from the person (up)
    std::string text;        // TextInput: UTF-8
    int width = 0;           // Resized
    int height = 0;
};
