/*
 * Lets another thread cut the frame loop's sleep short through a mutex-guarded flag, which also
 * remembers a wake that arrives while nobody waits.
 */
#include "engine/core/FrameWake.h"

#include <condition_variable>
#include <mutex>

namespace {
struct WakeState {
    std::mutex mutex;
    std::condition_variable wake;
    bool woken = false;
};

WakeState& State() {
    static WakeState state;
    return state;
}
}  // namespace

void FrameWake::Wake() {
    WakeState& state = State();
    {
        std::lock_guard lock(state.mutex);
        state.woken = true;
    }
    state.wake.notify_one();
}

void FrameWake::WaitUntil(std::chrono::steady_clock::time_point until) {
    WakeState& state = State();
    std::unique_lock lock(state.mutex);
    state.wake.wait_until(lock, until, [&] { return state.woken; });
    // Several wakes before this point merge into one.
    state.woken = false;
}
