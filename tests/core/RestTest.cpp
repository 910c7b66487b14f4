// When the frame loop may rest: what keeps frames coming, what lets them stop, and the time the
// loop may rest for.
#include "EngineFixture.h"

#include "engine/core/Component.h"
#include "engine/core/Input.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Task.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {
// Frames until the settling time after the last activity has passed.
void Settle() { Engine::RunFrames(static_cast<int>(Engine::SettleSeconds * 60) + 2); }

// Inherits the base class's answer to IsAtRest, so merely having an Update counts as work and the
// table below expects frames to keep coming.
struct Working : Component {
    void Update() override {}
};
// Has an update as well, but answers IsAtRest with true, so the loop may stop although the
// component is enabled.
struct Reacting : Component {
    void LateUpdate() override {}
    bool IsAtRest() const override { return true; }
};
struct Plain : Component {};

Task EveryFrame() {
    for (;;) co_await NextFrame();
}
// The flag is static so that the lambda can read it without a capture. As it stays false, the task
// keeps waiting, and its condition has to be tried frame after frame.
Task UntilNever() {
    static bool never = false;
    co_await Until([] { return never; });
}
// The new child is the sign that the wait is over: the caller watches the parent's ChildCount. The
// parent must outlive the wait, since the task holds only a pointer.
Task AfterSeconds(double seconds, SceneObject* parent) {
    co_await Seconds(seconds);
    SceneObject::Create("made later", parent);
}
}  // namespace

TEST_F(EngineTest, WhatKeepsFramesComing) {
    struct Case {
        std::string name;
        std::function<void(SceneObject&)> arrange;
        bool busy;
    };
    const std::vector<Case> cases{
        {"nothing", [](SceneObject&) {}, false},
        {"a component without updates", [](SceneObject& o) { o.AddComponent<Plain>(); }, false},
        {"a component with an update of its own", [](SceneObject& o) { o.AddComponent<Working>(); }, true},
        {"a component whose updates rest", [](SceneObject& o) { o.AddComponent<Reacting>(); }, false},
        {"a working component switched off", [](SceneObject& o) { o.AddComponent<Working>().SetEnabled(false); }, false},
        {"a task waiting for the next frame", [](SceneObject& o) { (void)o.AddComponent<Plain>().StartTask(EveryFrame()); }, true},
        {"a task waiting for a condition", [](SceneObject& o) { (void)o.AddComponent<Plain>().StartTask(UntilNever()); }, true},
        {"a key held", [](SceneObject&) { Input::PressKey(KeyCode::Space); }, true},
        {"the pointer held", [](SceneObject&) { Input::PointerDown(5, 5); }, true},
    };
    // SetUp runs once per test, not once per row, so each row repeats its two steps to start from
    // an empty engine.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine::Reset();
        Time::SetFixedStep(1.0 / 60.0);
        c.arrange(SceneObject::Create("object"));
        // Creating the object is itself a change that keeps the engine busy for a while. Without
        // this wait even the row "nothing" would read as busy.
        Settle();
        EXPECT_EQ(Engine::IsBusy(), c.busy);
        // Zero means run the next frame at once; no value means there is nothing to wait for. The
        // explicit optional gives both branches of the conditional a common type.
        EXPECT_EQ(Engine::RestAfterFrame(), c.busy ? std::optional<double>(0.0) : std::nullopt);
    }
}

TEST_F(EngineTest, ARequestOrAnyChangeIsFollowedByFramesUntilItSettles) {
    Settle();
    ASSERT_EQ(Engine::RestAfterFrame(), std::nullopt);
    Engine::RequestFrame();
    EXPECT_EQ(Engine::RestAfterFrame(), 0.0) << "a request holds until a frame has run";
    Engine::RunFrame();
    // Together with the frame before it, this stops one frame short of the settling time; the
    // three frames below then carry it past the end.
    Engine::RunFrames(static_cast<int>(Engine::SettleSeconds * 60) - 2);
    EXPECT_TRUE(Engine::IsBusy()) << "what a change sets off is given frames";
    Engine::RunFrames(3);
    EXPECT_FALSE(Engine::IsBusy());

    Input::PointerDown(5, 5);
    EXPECT_TRUE(Engine::IsBusy()) << "an event queued for the next frame";
    Engine::RunFrame();
    // A held pointer keeps the engine busy by itself, so it must be released before settling can
    // succeed.
    Input::PointerUp(5, 5);
    Settle();
    EXPECT_FALSE(Engine::IsBusy());

    SceneObject::Create("made between frames");
    Engine::RunFrame();
    EXPECT_TRUE(Engine::IsBusy()) << "a change of the tree";
}

TEST_F(EngineTest, ATaskWaitingForSecondsLetsTheLoopRestUntilItIsDue) {
    SceneObject& object = SceneObject::Create("object");
    (void)object.AddComponent<Plain>().StartTask(AfterSeconds(10, &object));
    Settle();
    const std::optional<double> rest = Engine::RestAfterFrame();
    ASSERT_TRUE(rest.has_value());
    // The task's 10 seconds run during Settle too, which takes the settling time plus two steps of
    // 1/60 s. Only the remainder may be rested.
    EXPECT_NEAR(*rest, 10 - (Engine::SettleSeconds + 2.0 / 60), 1e-6);
    // 700 steps of 1/60 s are about 11.7 s, enough to pass the 10 s wait.
    Engine::RunUntil([&] { return object.ChildCount() > 0; }, 700);
    ASSERT_EQ(object.ChildCount(), 1u);
    EXPECT_EQ(Engine::RestAfterFrame(), 0.0) << "the task ran and changed the tree";
    Settle();
    EXPECT_EQ(Engine::RestAfterFrame(), std::nullopt) << "the task has ended";
}

// Runs without the fixture, so it resets the clock before and after itself and switches the fixed
// step off to measure real time.
TEST(TimeTest, ARestIsOneStepOnTheWallClockAnotherStallIsCutShort) {
    Time::Reset();
    Time::SetFixedStep(std::nullopt);
    Time::BeginFrame();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Time::BeginFrame();
    EXPECT_DOUBLE_EQ(Time::DeltaTime(), 0.25f) << "a stall (a debugger, a busy machine)";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Must come before BeginFrame, which then accepts the 0.3 s instead of cutting the step to
    // 0.25 s. The check is a lower bound because a sleep may last longer than asked.
    Time::Rested(0.3);
    Time::BeginFrame();
    EXPECT_GE(Time::DeltaTime(), 0.3f) << "a rest on purpose keeps timers on the wall clock";
    Time::Reset();
}
