#include "engine/core/Time.h"

#include <algorithm>
#include <chrono>

namespace {
double WallClockSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

void Time::BeginFrame() {
    ++frameCount;
    if (fixedStep) {
        delta = *fixedStep;
    } else {
        const double wall = WallClockSeconds();
        // A long stall (debugger, suspended window) must not turn into one huge step.
        delta = lastWallClock < 0 ? 0.0 : std::clamp(wall - lastWallClock, 0.0, 0.25 + rested);
        lastWallClock = wall;
        rested = 0;
    }
    now += delta;
}

void Time::Reset() {
    now = 0;
    delta = 0;
    frameCount = 0;
    lastWallClock = -1;
    rested = 0;
}
