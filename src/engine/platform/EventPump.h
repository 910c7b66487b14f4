#pragma once
// Turns SDL events into engine-neutral platform events.

#include "engine/platform/PlatformEvents.h"
#include "engine/platform/RenderTypes.h"

#include <optional>

union SDL_Event;

class EventPump {
public:
    // `pixelsPerUnit` converts the window's mouse units to drawable pixels (above 1 on screens with
    // high pixel density). Events the engine does not use give nothing.
    static std::optional<PlatformEvent> Translate(const SDL_Event& event, const ReferenceToScreen& toScreen,
                                                  float pixelsPerUnitX = 1, float pixelsPerUnitY = 1);
    static Key TranslateKey(int sdlKeycode);
};
