#pragma once
// Ends the frame loop's wait for its next paced frame early, from any thread: a picture another
// thread has just made for a screen that waits for it is then drawn at once, not up to a frame
// later. A wake that comes while a frame runs ends the next wait at once.

#include <chrono>

class FrameWake {
public:
    // Any thread.
    static void Wake();
    // The frame loop, between two busy frames: waits until `until` or the first wake since the
    // last wait, whichever comes first.
    static void WaitUntil(std::chrono::steady_clock::time_point until);
};
