#pragma once
// The one recovery from unrecoverable errors, asked for from any layer: the screen goes black and
// the start-up runs again. The live application manager answers it (it subscribes while it
// lives); with none (tools, most tests) a request does nothing.

#include "engine/core/Event.h"

class ApplicationRestart {
public:
    static inline Event<> requested;

    static void Request() { requested.Raise(); }
};
