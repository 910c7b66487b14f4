/*
 * Drives one frame as a fixed sequence over input, lifecycle, tasks and scenes, whose state is
 * static or shared, so there is a single engine per process. Callers attach work through the input
 * and render hooks or the pause event.
 */
#include "engine/core/Engine.h"

#include "engine/core/Input.h"
#include "engine/core/Lifecycle.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Task.h"
#include "engine/core/Time.h"

namespace {
Event<>& Hooks(FramePhase phase) {
    static Event<> input, render;
    return phase == FramePhase::Input ? input : render;
}
}  // namespace

void Engine::RunFrame() {
    Time::BeginFrame();
    // Runs before Input::BeginFrame so that events queued by these hooks are applied in this same
    // frame.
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
}

void Engine::RunFrames(int count) {
    for (int i = 0; i < count; ++i) RunFrame();
}

// The predicate is tested before each frame and once more after the last, so a limit of 3 means at
// most three frames and four tests. A limit of zero tests once and runs nothing.
bool Engine::RunUntil(const std::function<bool()>& predicate, int frameLimit) {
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
    static const HandlerId tracking = pause.Add([](bool paused) { inBackground = paused; });
    (void)tracking;
    return pause;
}

bool Engine::InBackground() { return inBackground; }

void Engine::RemoveHook(FramePhase phase, HandlerId id) { Hooks(phase).Remove(id); }

// Hooks and pause handlers stay registered; only the background flag is put back.
void Engine::Reset() {
    SceneManager::Reset();
    TaskScheduler::Instance().Clear();
    Lifecycle::Reset();
    Time::Reset();
    Input::Reset();
    inBackground = false;
}
