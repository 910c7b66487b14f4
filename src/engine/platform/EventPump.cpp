/*
 * Turns one SDL event into at most one PlatformEvent, choosing the branch by event type; events
 * without a use here come back as nullopt. Key events pass through TranslateKey, while pointer and
 * wheel positions are scaled to drawable pixels and then mapped through toScreen into reference
 * coordinates. Neither function keeps state between calls, so the result depends only on the
 * arguments.
 */
#include "engine/platform/EventPump.h"

#include <SDL.h>

Key EventPump::TranslateKey(int code) {
    // Relies on SDL's letter codes and the Key letters both being consecutive: SDLK_c lies 2 past
    // SDLK_a, so it becomes Key::A + 2.
    if (code >= SDLK_a && code <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (code - SDLK_a));
    // Covers the main digit row only; keypad digits have their own SDL codes and end up as
    // Unknown.
    if (code >= SDLK_0 && code <= SDLK_9)
        return static_cast<Key>(static_cast<int>(Key::Digit0) + (code - SDLK_0));
    switch (code) {
        case SDLK_ESCAPE: return Key::Escape;
        case SDLK_AC_BACK: return Key::Back;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return Key::Return;
        case SDLK_SPACE: return Key::Space;
        case SDLK_BACKSPACE: return Key::Backspace;
        case SDLK_TAB: return Key::Tab;
        case SDLK_DELETE: return Key::Delete;
        case SDLK_HOME: return Key::Home;
        case SDLK_END: return Key::End;
        case SDLK_LEFT: return Key::Left;
        case SDLK_RIGHT: return Key::Right;
        case SDLK_UP: return Key::Up;
        case SDLK_DOWN: return Key::Down;
        case SDLK_F11: return Key::F11;
        // Translate drops events whose key is Unknown, so a key needs a case above before the
        // engine can see it.
        default: return Key::Unknown;
    }
}

std::optional<PlatformEvent> EventPump::Translate(const SDL_Event& event, const ReferenceToScreen& toScreen,
                                                  float pixelsPerUnitX, float pixelsPerUnitY) {
    PlatformEvent out;
    // Fills the shared `out` and also returns it, so button and motion cases can return directly
    // while the wheel case ignores the result and adds its own fields. With 2 pixels per unit,
    // mouse x 100 becomes pixel 200 before ToReference.
    auto pointer = [&](PlatformEventKind kind, int x, int y) {
        out.kind = kind;
        const RenderPoint p = toScreen.ToReference({x * pixelsPerUnitX, y * pixelsPerUnitY});
        out.x = p.x;
        out.y = p.y;
        return out;
    };
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            out.kind = event.type == SDL_KEYDOWN ? PlatformEventKind::KeyDown : PlatformEventKind::KeyUp;
            out.key = TranslateKey(event.key.keysym.sym);
            out.repeat = event.key.repeat != 0;
            if (out.key == Key::Unknown) return std::nullopt;
            return out;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // Other buttons give no press or release, but motion below is reported whatever is
            // held.
            if (event.button.button != SDL_BUTTON_LEFT) return std::nullopt;
            return pointer(event.type == SDL_MOUSEBUTTONDOWN ? PlatformEventKind::PointerDown : PlatformEventKind::PointerUp,
                           event.button.x, event.button.y);
        case SDL_MOUSEMOTION:
            return pointer(PlatformEventKind::PointerMove, event.motion.x, event.motion.y);
        case SDL_MOUSEWHEEL: {
            // A "natural scrolling" setting flips what SDL reports; the content follows the fingers either way.
            const float flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            pointer(PlatformEventKind::Wheel, event.wheel.mouseX, event.wheel.mouseY);
            // The precise values keep fractions of a step: 0.5 with a flipped direction becomes
            // -0.5.
            out.wheelX = event.wheel.preciseX * flip;
            out.wheelY = event.wheel.preciseY * flip;
            if (out.wheelX == 0 && out.wheelY == 0) return std::nullopt;
            return out;
        }
        case SDL_TEXTINPUT:
            out.kind = PlatformEventKind::TextInput;
            // Typed characters arrive here as UTF-8, apart from the key events that produced them.
            out.text = event.text.text;
            return out;
        case SDL_QUIT:
            out.kind = PlatformEventKind::Quit;
            return out;
        case SDL_APP_WILLENTERBACKGROUND:
            out.kind = PlatformEventKind::EnterBackground;
            return out;
        case SDL_APP_DIDENTERFOREGROUND:
            out.kind = PlatformEventKind::EnterForeground;
            return out;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                // SDL also sends SDL_QUIT when the last window closes, so one click on the close
                // button may yield two Quit events.
                case SDL_WINDOWEVENT_CLOSE:
                    out.kind = PlatformEventKind::Quit;
                    return out;
                case SDL_WINDOWEVENT_MINIMIZED:
                    out.kind = PlatformEventKind::EnterBackground;
                    return out;
                case SDL_WINDOWEVENT_RESTORED:
                    out.kind = PlatformEventKind::EnterForeground;
                    return out;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    out.kind = PlatformEventKind::Resized;
                    // SDL gives the new size in window units; 801 at a scale of 1.5 is 1201.5 and
                    // is cut to 1201 pixels.
                    out.width = static_cast<int>(event.window.data1 * pixelsPerUnitX);
                    out.height = static_cast<int>(event.window.data2 * pixelsPerUnitY);
                    return out;
                default:
                    return std::nullopt;
            }
        default:
            return std::nullopt;
    }
}
