/*
 * Starts coroutine tasks on a component and checks when they resume, when they are dropped and
 * what a failure does to the others. A task runs inside StartTask until its first wait, then goes
 * on from the frame loop. Journal lines carry the frame number, and counters show how often a task
 * was resumed. TaskScheduler::Count tells how many tasks are left at the end.
 */
#include "EngineFixture.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
class Owner : public Component {};

struct Journal {
    std::vector<std::string> lines;
    // Appends the frame number, so "next@1" means the line was reached in frame 1. Frame 0 is the
    // time before the first RunFrame.
    void Add(std::string line) { lines.push_back(std::move(line) + "@" + std::to_string(Time::FrameCount())); }
};

Task Waits(Journal& j) {
    j.Add("begin");
    co_await NextFrame();
    j.Add("next");
    co_await EndOfFrame();
    j.Add("end");
    co_await Seconds(0.5);
    j.Add("half-second");
}

Task Child(Journal& j) {
    j.Add("child-begin");
    co_await NextFrame();
    j.Add("child-end");
}

Task Parent(Journal& j) {
    co_await Child(j);
    j.Add("parent-after-child");
    co_await Child(j);
    j.Add("parent-done");
}

// The counter ends at one for StartTask plus one for each frame the task lives through.
Task Forever(int& counter) {
    for (;;) {
        ++counter;
        co_await NextFrame();
    }
}
}  // namespace

class TaskTest : public EngineTest {
protected:
    Owner& MakeOwner() { return SceneObject::Create("Owner").AddComponent<Owner>(); }
};

TEST_F(TaskTest, WaitsResumeAtTheirPointOfTheFrame) {
    Journal j;
    MakeOwner().StartTask(Waits(j));
    ASSERT_EQ(j.lines, std::vector<std::string>{"begin@0"}) << "runs at once until the first wait";
    Engine::RunFrames(40);
    // 0.5 s at 1/60 s per frame: 30 frames after frame 1.
    EXPECT_EQ(j.lines, (std::vector<std::string>{"begin@0", "next@1", "end@1", "half-second@31"}));
}

TEST_F(TaskTest, AwaitingATaskRunsItInside) {
    Journal j;
    MakeOwner().StartTask(Parent(j));
    Engine::RunFrames(3);
    // The parent goes on in the frame its child ends in, and the second child begins at once. Two
    // children with one wait each therefore take two frames, not three or four.
    EXPECT_EQ(j.lines, (std::vector<std::string>{"child-begin@0", "child-end@1", "parent-after-child@1",
                                                 "child-begin@1", "child-end@2", "parent-done@2"}));
}

TEST_F(TaskTest, UntilChecksOncePerFrameFromTheNextFrame) {
    int checks = 0;
    bool ready = false;
    bool done = false;
    // The lambda is kept in a variable because its captures live in the lambda, not in the
    // coroutine. Called as a temporary, it would be gone before the task resumes.
    auto task = [&]() -> Task {
        co_await Until([&] {
            ++checks;
            return ready;
        });
        done = true;
    };
    MakeOwner().StartTask(task());
    EXPECT_EQ(checks, 0);
    Engine::RunFrames(3);
    EXPECT_EQ(checks, 3);
    ready = true;
    // The fourth check finds ready set, and the task goes on within the same frame.
    Engine::RunFrame();
    EXPECT_TRUE(done);
}

TEST_F(TaskTest, DroppedWithOwnerDestroyedOrDeactivated) {
    int destroyedCounter = 0, hiddenCounter = 0, keptCounter = 0;
    Owner& destroyed = MakeOwner();
    Owner& hidden = MakeOwner();
    Owner& kept = MakeOwner();
    // Each counter is 1 after StartTask and 2 after the first frame. The two dropped tasks stay at
    // 2, while the kept one gains three more and reaches 5.
    destroyed.StartTask(Forever(destroyedCounter));
    hidden.StartTask(Forever(hiddenCounter));
    kept.StartTask(Forever(keptCounter));
    Engine::RunFrame();
    SceneObject::Destroy(&destroyed.Object());
    hidden.Object().SetActive(false);
    Engine::RunFrames(3);
    EXPECT_EQ(destroyedCounter, 2);
    EXPECT_EQ(hiddenCounter, 2);
    EXPECT_EQ(keptCounter, 5);
    hidden.Object().SetActive(true);
    Engine::RunFrame();
    EXPECT_EQ(hiddenCounter, 2) << "a dropped task does not come back";
    EXPECT_EQ(TaskScheduler::Instance().Count(), 1u);
}

TEST_F(TaskTest, TaskCanDestroyItsOwnObject) {
    bool after = false;
    Owner& owner = MakeOwner();
    auto task = [&]() -> Task {
        co_await NextFrame();
        SceneObject::Destroy(&owner.Object());
        after = true;  // runs to the next wait; the task is dropped there
        co_await NextFrame();
        after = false;
    };
    owner.StartTask(task());
    Engine::RunFrames(3);
    // Still true after three frames, so the line behind the second wait was never reached.
    EXPECT_TRUE(after);
    EXPECT_EQ(TaskScheduler::Instance().Count(), 0u);
}

TEST_F(TaskTest, ConditionThatDropsItsOwnTaskEndsIt) {
    // The condition runs inside the task's wait: destroying the owner there (a popup closing
    // itself, say) drops the task, which must then neither resume nor lose the condition's state.
    Owner& owner = MakeOwner();
    bool after = false;
    int checks = 0;
    auto task = [&]() -> Task {
        // Lives in the coroutine itself, and the condition writes to it after the Destroy. The
        // coroutine must therefore stay alive until the condition has returned.
        int seen = 0;
        co_await Until([&] {
            SceneObject::Destroy(&owner.Object());
            seen = ++checks;
            return seen > 0;
        });
        after = true;
    };
    owner.StartTask(task());
    Engine::RunFrames(3);
    // The condition returned true, yet it was neither asked again nor followed by the rest of the
    // task.
    EXPECT_EQ(checks, 1);
    EXPECT_FALSE(after);
    EXPECT_EQ(TaskScheduler::Instance().Count(), 0u);
}

TEST_F(TaskTest, InactiveOwnerCannotStartATask) {
    Owner& owner = MakeOwner();
    owner.Object().SetActive(false);
    int counter = 0;
    // Zero is the answer for a task that was not started; its body does not run even up to the
    // first wait.
    EXPECT_EQ(owner.StartTask(Forever(counter)), 0u);
    EXPECT_EQ(counter, 0);
}

TEST_F(TaskTest, FailingTaskLogsAndEndsAlone) {
    // A task may fail at once, after a wait, inside a task it awaits, or in its wait's condition:
    // each time that task ends, its log line names the cause, and every other task goes on.
    int siblingCounter = 0;
    bool parentResumed = false;
    bool afterCondition = false;
    auto failsAtOnce = []() -> Task {
        throw std::runtime_error("failed at once");
        // Never reached, but it makes the lambda a coroutine. Without it the exception would leave
        // the plain call and never belong to a task.
        co_return;
    };
    auto failsLater = []() -> Task {
        co_await NextFrame();
        throw std::runtime_error("failed after a frame");
    };
    auto parent = [&]() -> Task {
        co_await failsLater();
        parentResumed = true;
    };
    const std::function<bool()> throwingCondition = [] () -> bool { throw std::runtime_error("condition failed"); };
    auto waitsOnCondition = [&]() -> Task {
        co_await Until(throwingCondition);
        afterCondition = true;
    };
    Owner& owner = MakeOwner();
    // The causes are looked for in the log, so logging must be on before the tasks start: the
    // first failure comes inside StartTask.
    Log::SetEnabled(true);
    testing::internal::CaptureStderr();
    // Started before the failing tasks, so it is present for each failure: one count here and
    // three frames give 4.
    owner.StartTask(Forever(siblingCounter));
    owner.StartTask(failsAtOnce());
    owner.StartTask(parent());
    owner.StartTask(waitsOnCondition());
    Engine::RunFrames(3);
    const std::string log = testing::internal::GetCapturedStderr();

    EXPECT_EQ(siblingCounter, 4);
    EXPECT_FALSE(parentResumed) << "the awaiting task ends with the one that failed";
    EXPECT_FALSE(afterCondition);
    // Only the counting task is left; the parent went with the child it was waiting for.
    EXPECT_EQ(TaskScheduler::Instance().Count(), 1u);
    EXPECT_FALSE(owner.IsDestroyed());
    for (const char* cause : {"failed at once", "failed after a frame", "condition failed"})
        EXPECT_NE(log.find(cause), std::string::npos) << cause << " missing from: " << log;
}
