#pragma once
// Frame-driven tasks: C++20 coroutines started on an owner component. A task runs at once until its
// first wait and is then resumed by the frame loop. Waits:
//   co_await NextFrame();        resumed in the next frame's task step
//   co_await EndOfFrame();       resumed after rendering of this frame (of the next when awaited then)
//   co_await Seconds(s);         resumed in the first task step at least s seconds of frame time later
//   co_await Until(predicate);   predicate checked once per frame, from the next frame on
//   co_await OtherTask();        the other task runs at once, inside this one; resumed when it ends
// A task is dropped (its frames destroyed) when its owner's object is destroyed or deactivated.
// An exception escaping a task, or its wait's condition, is logged and ends that task alone; the
// tasks awaiting it end with it. Everything runs on the main thread.

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

class Component;
struct TaskRecord;

using TaskId = std::uint64_t;

class [[nodiscard]] Task {
public:
    struct promise_type {
        TaskRecord* record = nullptr;
        std::coroutine_handle<> continuation;

        Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> handle) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        // A failure ends the whole task (every coroutine awaiting this one too), never the program.
        void unhandled_exception() noexcept;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Handle coroutine) : handle(coroutine) {}
    Task(Task&& other) noexcept : handle(other.handle) { other.handle = {}; }
    Task& operator=(Task&& other) noexcept;
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task();

    // Awaiting a task runs it inside the awaiting one.
    bool await_ready() const noexcept { return !handle || handle.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept;
    void await_resume() const noexcept {}

    Handle Release() {
        Handle h = handle;
        handle = {};
        return h;
    }

private:
    Handle handle;
};

enum class WaitKind { None, NextFrame, EndOfFrame, Seconds, Until };

struct TaskWait {
    WaitKind kind = WaitKind::None;
    std::uint64_t frame = 0;  // frame (or end-of-frame pass) in which the wait began
    double until = 0;         // for Seconds: the frame time to reach
    std::function<bool()> predicate;
};

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle handle) const noexcept;
    void await_resume() const noexcept {}
};

struct EndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle handle) const noexcept;
    void await_resume() const noexcept {}
};

struct Seconds {
    double seconds;
    explicit Seconds(double s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle handle) const noexcept;
    void await_resume() const noexcept {}
};

struct Until {
    std::function<bool()> predicate;
    // GCC 12 destroys a lambda made inside a co_await expression twice, so a predicate written in
    // place must capture by reference (its closure then has nothing to destroy). A named
    // std::function may hold anything.
    template <class Predicate>
    explicit Until(Predicate p) : predicate(std::move(p)) {
        static_assert(std::is_trivially_destructible_v<Predicate>,
                      "capture by reference in co_await Until(...): GCC 12 destroys the closure twice");
    }
    explicit Until(std::function<bool()> p) : predicate(std::move(p)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle handle) noexcept;
    void await_resume() const noexcept {}
};

// One started task: its outermost coroutine, the innermost one waiting, and what it waits for.
struct TaskRecord {
    TaskId id = 0;
    Component* owner = nullptr;
    Task::Handle root;
    std::coroutine_handle<> leaf;
    TaskWait wait;
    bool finished = false;
    bool dropped = false;
    bool failed = false;  // an exception escaped: no coroutine of the task resumes again
    int resuming = 0;
};

class TaskScheduler {
public:
    static TaskScheduler& Instance();

    TaskId Start(Component* owner, Task task);
    void Stop(TaskId id);
    void StopAll(const Component* owner);
    std::size_t Count() const;

    // The frame loop's two resumption points.
    void ResumeWaiting();   // next frame, seconds and conditions
    void ResumeEndOfFrame();

    // Drops every task (engine reset between tests).
    void Clear();

    std::uint64_t EndOfFramePass() const { return endOfFramePass; }
    // How many times a task was started or resumed so far: a task that ran may have changed anything.
    std::uint64_t Resumptions() const { return resumptions; }
    // Whether a task waits for the next frame, the end of a frame or a condition (checked every
    // frame), so the frame loop must keep making frames.
    bool WantsNextFrame() const;
    // The earliest frame time a task waiting for seconds is due at; none when no task waits so.
    std::optional<double> NextTimer() const;

private:
    void Resume(TaskRecord& record);
    void Finish(TaskRecord& record);
    void Compact();
    bool IsDue(const TaskRecord& record) const;
    // A condition that throws fails its task.
    bool IsDueOrFailed(TaskRecord& record) const;

    std::vector<std::unique_ptr<TaskRecord>> records;
    TaskId nextId = 0;
    std::uint64_t endOfFramePass = 0;
    std::uint64_t resumptions = 0;
    int iterating = 0;
    bool needsCompaction = false;
};
