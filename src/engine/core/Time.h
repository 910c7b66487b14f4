#pragma once
// Frame time. The clock is sampled once per frame so every task and update of a frame sees the
// same time. With a fixed step every frame advances by exactly that step (deterministic tests).

#include <cstdint>
#include <optional>

class Time {
public:
    static double Now() { return now; }
    static float DeltaTime() { return static_cast<float>(delta); }
    static std::uint64_t FrameCount() { return frameCount; }

    static void SetFixedStep(std::optional<double> step) { fixedStep = step; }
    static std::optional<double> FixedStep() { return fixedStep; }

    // Called by the engine at the start of each frame.
    static void BeginFrame();
    // The frame loop rested this long on purpose (nothing to do): the next frame's step takes the
    // whole of it, so waits for seconds stay on the wall clock (a stall of another kind is cut short).
    static void Rested(double seconds) { rested += seconds; }
    static void Reset();

private:
    static inline double now = 0;
    static inline double delta = 0;
    static inline std::uint64_t frameCount = 0;
    static inline std::optional<double> fixedStep;
    static inline double lastWallClock = -1;
    static inline double rested = 0;
};
