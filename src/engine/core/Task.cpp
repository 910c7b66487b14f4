/*
 * Runs coroutine tasks on the frame loop, one TaskRecord for each started task. Start runs a task
 * at once up to its first wait; the wait's await_suspend writes into the record what it waits for,
 * and ResumeWaiting or ResumeEndOfFrame later resumes the record's leaf, the innermost suspended
 * frame. An awaited task shares its parent's record and hands control back to the parent when it
 * ends. The root frame is destroyed only in Finish, once nothing of the task is running, and
 * finished records leave the list only in Compact.
 */
#include "engine/core/Task.h"

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

#include <algorithm>
#include <exception>
#include <string>

std::coroutine_handle<> Task::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> handle) noexcept {
    promise_type& promise = handle.promise();
    // After a failure the parent is not resumed: the record is marked finished instead, so one
    // exception in a nested task ends the whole chain and Finish destroys it from the root.
    if (promise.continuation && !(promise.record && promise.record->failed)) {
        if (promise.record) promise.record->leaf = promise.continuation;
        return promise.continuation;
    }
    if (promise.record) promise.record->finished = true;
    return std::noop_coroutine();
}

namespace {
std::string Describe(const std::exception_ptr& exception) {
    try {
        std::rethrow_exception(exception);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "an exception that is not a std::exception";
    }
}

void LogFailure(const TaskRecord* record, const std::exception_ptr& exception) {
    const Component* owner = record ? record->owner : nullptr;
    Log::Error("task {} of '{}' failed and ends: {}", record ? record->id : 0,
               owner ? owner->Object().name : std::string("no owner"), Describe(exception));
}
}  // namespace

void Task::promise_type::unhandled_exception() noexcept {
    LogFailure(record, std::current_exception());
    // The exception stops here; the flag is what makes the final awaiter end the task.
    if (record) record->failed = true;
}

Task& Task::operator=(Task&& other) noexcept {
    if (this != &other) {
        if (handle) handle.destroy();
        handle = other.handle;
        other.handle = {};
    }
    return *this;
}

Task::~Task() {
    if (handle) handle.destroy();
}

// Makes the child the new leaf and starts it within the same resumption. If A awaits B and B
// awaits C, the leaf is C, then B again once C ends.
std::coroutine_handle<> Task::await_suspend(Handle parent) noexcept {
    promise_type& child = handle.promise();
    child.record = parent.promise().record;
    child.continuation = parent;
    if (child.record) child.record->leaf = handle;
    return handle;
}

namespace {
TaskRecord& RecordOf(Task::Handle handle, WaitKind kind) {
    TaskRecord& record = *handle.promise().record;
    record.leaf = handle;
    record.wait = TaskWait{};
    record.wait.kind = kind;
    // End-of-frame waits count passes, the others count frames; each is compared with its own
    // counter so that a wait cannot end in the pass or frame it began in.
    record.wait.frame = kind == WaitKind::EndOfFrame ? TaskScheduler::Instance().EndOfFramePass() : Time::FrameCount();
    return record;
}
}  // namespace

void NextFrame::await_suspend(Task::Handle handle) const noexcept { RecordOf(handle, WaitKind::NextFrame); }
void EndOfFrame::await_suspend(Task::Handle handle) const noexcept { RecordOf(handle, WaitKind::EndOfFrame); }
void Seconds::await_suspend(Task::Handle handle) const noexcept {
    RecordOf(handle, WaitKind::Seconds).wait.until = Time::Now() + seconds;
}
void Until::await_suspend(Task::Handle handle) noexcept {
    RecordOf(handle, WaitKind::Until).wait.predicate = std::move(predicate);
}

TaskScheduler& TaskScheduler::Instance() {
    static TaskScheduler scheduler;
    return scheduler;
}

TaskId TaskScheduler::Start(Component* owner, Task task) {
    Task::Handle root = task.Release();
    if (!root) return 0;
    auto record = std::make_unique<TaskRecord>();
    record->id = ++nextId;
    record->owner = owner;
    record->root = root;
    record->leaf = root;
    // Must be set before the first resumption, since every wait reaches its record through the
    // promise.
    root.promise().record = record.get();
    TaskRecord& started = *record;
    records.push_back(std::move(record));
    // Copied first, because a task that ends without waiting may have its record freed inside
    // Resume.
    const TaskId id = started.id;
    Resume(started);
    return id;
}

void TaskScheduler::Resume(TaskRecord& record) {
    ++resumptions;
    ++record.resuming;
    record.leaf.resume();
    --record.resuming;
    // A task stopped from within its own code is only marked dropped; its frame goes here, after
    // control has left it.
    if ((record.finished || record.dropped) && record.resuming == 0) Finish(record);
}

void TaskScheduler::Finish(TaskRecord& record) {
    if (record.root) {
        Task::Handle root = record.root;
        // Cleared and marked finished before the destruction, so destructors in the frame that
        // call Stop or StopAll find nothing left to finish.
        record.root = {};
        record.finished = true;
        root.destroy();
    }
    needsCompaction = true;
    if (iterating == 0) Compact();
}

void TaskScheduler::Compact() {
    if (!needsCompaction) return;
    needsCompaction = false;
    std::erase_if(records, [](const std::unique_ptr<TaskRecord>& r) { return r->finished && r->resuming == 0; });
}

void TaskScheduler::Stop(TaskId id) {
    for (auto& record : records) {
        if (record->id != id || record->finished) continue;
        record->dropped = true;
        if (record->resuming == 0) Finish(*record);
        // Leaves at once, since Finish may have compacted the list being walked.
        return;
    }
}

void TaskScheduler::StopAll(const Component* owner) {
    ++iterating;
    // The size is read again each time round, so tasks started while others are being destroyed
    // are covered too.
    for (std::size_t i = 0; i < records.size(); ++i) {
        TaskRecord& record = *records[i];
        if (record.owner != owner || record.finished) continue;
        record.dropped = true;
        if (record.resuming == 0) Finish(record);
    }
    --iterating;
    if (iterating == 0) Compact();
}

std::size_t TaskScheduler::Count() const {
    return static_cast<std::size_t>(
        std::count_if(records.begin(), records.end(), [](const auto& r) { return !r->finished && !r->dropped; }));
}

bool TaskScheduler::IsDue(const TaskRecord& record) const {
    const TaskWait& wait = record.wait;
    // A wait begun in frame 10 is due in frame 11 at the earliest, even one of zero seconds.
    if (Time::FrameCount() <= wait.frame) return false;
    switch (wait.kind) {
        case WaitKind::NextFrame: return true;
        case WaitKind::Seconds: return Time::Now() + 1e-9 >= wait.until;
        case WaitKind::Until: return !wait.predicate || wait.predicate();
        // End-of-frame waits are never due here; ResumeEndOfFrame handles them.
        default: return false;
    }
}

bool TaskScheduler::IsDueOrFailed(TaskRecord& record) const {
    try {
        return IsDue(record);
    } catch (...) {
        LogFailure(&record, std::current_exception());
        record.failed = true;
        return false;
    }
}

void TaskScheduler::ResumeWaiting() {
    ++iterating;
    // Tasks started during the pass are appended beyond this count and wait for the next pass; the
    // raised iterating keeps Finish from shifting the entries.
    const std::size_t count = records.size();
    for (std::size_t i = 0; i < count; ++i) {
        TaskRecord* record = records[i].get();
        if (record->finished || record->dropped || record->resuming > 0) continue;
        // A condition runs inside its task: one that drops the task (by destroying its owner)
        // must not free the frame it reads, so the frame goes only after the check.
        ++record->resuming;
        const bool due = IsDueOrFailed(*record);
        --record->resuming;
        if (record->dropped || record->failed) {
            Finish(*record);
            continue;
        }
        if (!due) continue;
        record->wait = TaskWait{};
        Resume(*record);
    }
    --iterating;
    Compact();
}

void TaskScheduler::ResumeEndOfFrame() {
    // Raised before the walk: in pass 5 a wait recorded at 4 resumes, while one begun during the
    // pass records 5 and stays for pass 6.
    const std::uint64_t pass = ++endOfFramePass;
    ++iterating;
    const std::size_t count = records.size();
    for (std::size_t i = 0; i < count; ++i) {
        TaskRecord* record = records[i].get();
        if (record->finished || record->dropped || record->resuming > 0) continue;
        if (record->wait.kind != WaitKind::EndOfFrame || record->wait.frame >= pass) continue;
        record->wait = TaskWait{};
        Resume(*record);
    }
    --iterating;
    Compact();
}

bool TaskScheduler::WantsNextFrame() const {
    for (const auto& record : records) {
        if (record->finished || record->dropped || record->failed) continue;
        // Timed waits alone do not ask for a frame; NextTimer tells when the earliest of them
        // ends.
        if (record->wait.kind != WaitKind::Seconds) return true;
    }
    return false;
}

// Waits until 4.5 and 3.0 give 3.0; no value when no live task waits on time.
std::optional<double> TaskScheduler::NextTimer() const {
    std::optional<double> earliest;
    for (const auto& record : records) {
        if (record->finished || record->dropped || record->failed || record->wait.kind != WaitKind::Seconds) continue;
        if (!earliest || record->wait.until < *earliest) earliest = record->wait.until;
    }
    return earliest;
}

void TaskScheduler::Clear() {
    ++iterating;
    for (auto& record : records) {
        record->dropped = true;
        // A task that is running now is only marked, and Resume finishes it when it returns.
        if (record->resuming == 0) Finish(*record);
    }
    --iterating;
    Compact();
}
