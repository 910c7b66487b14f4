/*
 * Runs curl's multi handle on one thread and passes work across with two queues under one mutex.
 * Start and Abort queue a command and wake the thread. Each pass of Run then carries out the
 * queued commands, lets curl move data, collects the transfers that ended, checks the rest for
 * stalls and progress, and sleeps in curl's poll. Results go through Post into the updates, which
 * TakeUpdates empties. The map of running transfers needs no lock, since Run and its helpers alone
 * touch it.
 */
#include "engine/http/TransferThread.h"

namespace {
CURLM* Multi(void* handle) { return static_cast<CURLM*>(handle); }
// How long the thread sleeps in the sockets' wait at most: the precision of stall times.
constexpr int WaitMs = 50;
}  // namespace

TransferThread::TransferThread() : multi(curl_multi_init()) {
    thread = std::thread([this] { Run(); });
}

TransferThread::~TransferThread() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    // Cuts a running poll short, so the thread sees the stop flag at once. The join must come
    // before the cleanup, because Run still removes its handles from the multi handle on its way
    // out.
    curl_multi_wakeup(Multi(multi));
    thread.join();
    curl_multi_cleanup(Multi(multi));
}

void TransferThread::Start(std::unique_ptr<HttpTransfer> transfer) {
    {
        std::lock_guard lock(mutex);
        commands.emplace_back();
        commands.back().start = std::move(transfer);
    }
    curl_multi_wakeup(Multi(multi));
}

void TransferThread::Abort(std::uint64_t id, bool keepResumable) {
    std::future<void> done;
    {
        std::lock_guard lock(mutex);
        commands.emplace_back();
        commands.back().abort = id;
        commands.back().keepResumable = keepResumable;
        // Taken under the lock: once it is released, the transfer thread may swap the command out
        // of the queue.
        done = commands.back().aborted.get_future();
    }
    curl_multi_wakeup(Multi(multi));
    // Updates posted before the removal can still be waiting in the queue after this returns.
    done.wait();
}

std::vector<TransferUpdate> TransferThread::TakeUpdates() {
    std::lock_guard lock(mutex);
    return std::exchange(updates, {});
}

void TransferThread::WaitForUpdates(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex);
    updated.wait_for(lock, limit, [this] { return !updates.empty(); });
}

void TransferThread::Run() {
    while (TakeCommands()) {
        int stillRunning = 0;
        curl_multi_perform(Multi(multi), &stillRunning);
        CollectEnds();
        CheckRunning();
        // With nothing running there are no stalls to time, so the sleep may last a second; a
        // wakeup from Start or Abort ends it early.
        curl_multi_poll(Multi(multi), nullptr, 0, running.empty() ? 1000 : WaitMs, nullptr);
    }
    for (auto& [id, transfer] : running) {
        curl_multi_remove_handle(Multi(multi), transfer->Easy());
        transfer->Abandon(true);
    }
    running.clear();
}

bool TransferThread::TakeCommands() {
    std::deque<Command> taken;
    {
        std::lock_guard lock(mutex);
        // Only the swap happens under the lock, so a slow Prepare in Add doesn't block the main
        // thread.
        taken.swap(commands);
        if (stopping) {
            for (Command& command : taken)
                if (command.abort) command.aborted.set_value();
            return false;
        }
    }
    for (Command& command : taken) {
        if (command.start) {
            Add(std::move(command.start));
        } else {
            Remove(command.abort, command.keepResumable);
            command.aborted.set_value();
        }
    }
    return true;
}

void TransferThread::Add(std::unique_ptr<HttpTransfer> transfer) {
    // A transfer that fails here never reaches curl or the map: its update is posted and it is
    // destroyed on return.
    if (auto ended = transfer->Prepare()) {
        Post(std::move(*ended));
        return;
    }
    CURLMcode added = curl_multi_add_handle(Multi(multi), transfer->Easy());
    if (added != CURLM_OK) {
        TransferUpdate update;
        update.id = transfer->Id();
        update.done = true;
        update.error = std::string("cannot start the request: ") + curl_multi_strerror(added);
        Post(std::move(update));
        return;
    }
    const std::uint64_t id = transfer->Id();
    running.emplace(id, std::move(transfer));
}

void TransferThread::Remove(std::uint64_t id, bool keepResumable) {
    auto found = running.find(id);
    if (found == running.end()) return;
    curl_multi_remove_handle(Multi(multi), found->second->Easy());
    found->second->Abandon(keepResumable);
    running.erase(found);
}

void TransferThread::CollectEnds() {
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(Multi(multi), &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        HttpTransfer* transfer = nullptr;
        // Relies on the handle's private pointer being its HttpTransfer.
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
        const CURLcode code = message->data.result;
        curl_multi_remove_handle(Multi(multi), message->easy_handle);
        // `message` is not to be used after the handle's removal.
        auto ended = transfer->Finish(code);
        if (!ended) {
            // Starts over: the same handle, without its Range.
            curl_multi_add_handle(Multi(multi), transfer->Easy());
            continue;
        }
        Post(std::move(*ended));
        running.erase(transfer->Id());
    }
}

void TransferThread::CheckRunning() {
    const auto now = HttpTransfer::Clock::now();
    std::vector<std::uint64_t> stalled;
    for (auto& [id, transfer] : running) {
        if (auto ended = transfer->CheckStall(now)) {
            curl_multi_remove_handle(Multi(multi), transfer->Easy());
            Post(std::move(*ended));
            stalled.push_back(id);
        } else if (auto progress = transfer->Progress(now)) {
            Post(std::move(*progress));
        }
    }
    // Erased after the loop, since erasing the current entry inside it would invalidate the
    // iterator.
    for (std::uint64_t id : stalled) running.erase(id);
}

void TransferThread::Post(TransferUpdate update) {
    {
        std::lock_guard lock(mutex);
        updates.push_back(std::move(update));
    }
    updated.notify_all();
}
