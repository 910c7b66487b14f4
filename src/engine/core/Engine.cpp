/*
 * Runs each frame as a fixed sequence of calls into the input, lifecycle, task and scene modules,
 * and decides from their counters whether the loop may rest. One record holds the counter values
 * saved when the last frame ended; RunFrame refreshes it, and IsBusy and RestAfterFrame compare
 * the live counters against it.
 */
#include "engine/core/Engine.h"

#include "engine/core/Input.h"
#include "engine/core/Lifecycle.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Task.h"
#include "engine/core/Time.h"

#include <algorithm>
#include <utility>

namespace {
// Function-local statics are built on first use, so a hook can be added even while other files'
// globals are still being initialised.
Event<>& Hooks(FramePhase phase) {
    static Event<> input, render;
    return phase == FramePhase::Input ? input : render;
}

// What the frame loop knows of the current frame's activity.
struct Activity {
    bool requested = false;         // asked for since the last frame ended
    bool requestedForThis = false;  // held by the frame under way
    // Seen when the last frame ended: a change made between frames counts for the next one.
    std::uint64_t treeSeen = 0;
    std::uint64_t resumedSeen = 0;
    std::uint64_t madeSeen = 0;
    // Far in the past, so with the clock at 0 a fresh state is not taken for one still settling.
    double lastBusy = -1e9;  // frame time of the last busy frame
};
constinit Activity activity;

bool SomethingHappened() {
    const TaskScheduler& tasks = TaskScheduler::Instance();
    return activity.requested || activity.requestedForThis || SceneObject::TreeVersion() != activity.treeSeen ||
           tasks.Resumptions() != activity.resumedSeen || Lifecycle::MadeCount() != activity.madeSeen || !Input::IsQuiet() || SceneManager::HasRequests() ||
           tasks.WantsNextFrame() || Lifecycle::FirstAwake() != nullptr;
}
}  // namespace

void Engine::RequestFrame() { activity.requested = true; }

// With a last busy frame at 10.0, this holds at 10.3 through settling alone, but no longer at
// 10.5.
bool Engine::IsBusy() { return SomethingHappened() || Time::Now() - activity.lastBusy < SettleSeconds; }

std::optional<double> Engine::RestAfterFrame() {
    if (IsBusy()) return 0.0;
    const std::optional<double> timer = TaskScheduler::Instance().NextTimer();
    if (!timer) return std::nullopt;
    // A timer due at 12.0 when it is already 12.5 gives 0, not a negative wait.
    return std::max(0.0, *timer - Time::Now());
}

void Engine::RunFrame() {
    Time::BeginFrame();
    // Moving the request out first lets one made during this frame survive for the next, while the
    // one being served still counts as activity.
    activity.requestedForThis = std::exchange(activity.requested, false);
    // Runs before Input::BeginFrame, so events these hooks queue take effect in this same frame.
    Hooks(FramePhase::Input).Raise();
    Input::BeginFrame();
    Lifecycle::RunStarts();
    Lifecycle::RunUpdates();
    TaskScheduler::Instance().ResumeWaiting();
    Lifecycle::RunLateUpdates();
    SceneManager::ProcessRequests();
    Hooks(FramePhase::Render).Raise();
    TaskScheduler::Instance().ResumeEndOfFrame();
    SceneManager::RemoveDestroyed();
    // Must come before the lines below: once the counters are saved and the request dropped, this
    // frame's activity can no longer be seen.
    if (SomethingHappened()) activity.lastBusy = Time::Now();
    activity.requestedForThis = false;
    activity.treeSeen = SceneObject::TreeVersion();
    activity.resumedSeen = TaskScheduler::Instance().Resumptions();
    activity.madeSeen = Lifecycle::MadeCount();
}

void Engine::RunFrames(int count) {
    for (int i = 0; i < count; ++i) RunFrame();
}

bool Engine::RunUntil(const std::function<bool()>& predicate, int frameLimit) {
    // A limit of 3 allows three frames and up to four tests; a limit of 0 tests once and runs
    // none.
    for (int i = 0; i < frameLimit; ++i) {
        if (predicate()) return true;
        RunFrame();
    }
    return predicate();
}

HandlerId Engine::AddHook(FramePhase phase, std::function<void()> hook) { return Hooks(phase).Add(std::move(hook)); }

namespace {
bool inBackground = false;
}  // namespace

Event<bool>& Engine::ApplicationPause() {
    static Event<bool> pause;
    // Added first, so every other handler already sees the new state.
    static const HandlerId tracking = pause.Add([](bool paused) {
        inBackground = paused;
        RequestFrame();
    });
    (void)tracking;
    return pause;
}

bool Engine::InBackground() { return inBackground; }

void Engine::RemoveHook(FramePhase phase, HandlerId id) { Hooks(phase).Remove(id); }

void Engine::Reset() {
    SceneManager::Reset();
    TaskScheduler::Instance().Clear();
    Lifecycle::Reset();
    Time::Reset();
    Input::Reset();
    inBackground = false;
    // Hooks and pause handlers stay registered.
    activity = Activity{};
}
