#pragma once
// The thread that runs every HTTP transfer. It owns libcurl's multi handle and each transfer's
// curl handle alone, moves transfers on as soon as their sockets are ready (not once per frame),
// writes and hashes downloaded files, and times stalls. The main thread talks to it through one
// queue each way: commands in (start, abort), TransferUpdate values out. It logs nothing (the
// logger belongs to the main thread); errors travel in the updates.

#include "engine/http/HttpTransfer.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TransferThread {
public:
    TransferThread();
    // Ends every transfer (a resumable download keeps its file) and joins the thread.
    ~TransferThread();
    TransferThread(const TransferThread&) = delete;
    TransferThread& operator=(const TransferThread&) = delete;

    void Start(std::unique_ptr<HttpTransfer> transfer);
    // Ends the transfer without a report, and returns once it is gone: its file removed, or kept
    // for a later resume when `keepResumable` (a download nobody waits for any more was
    // interrupted, not refused).
    void Abort(std::uint64_t id, bool keepResumable);
    // Everything reported since the last call, in order.
    std::vector<TransferUpdate> TakeUpdates();
    // Returns when there is something to take, or after `limit`.
    void WaitForUpdates(std::chrono::milliseconds limit);

private:
    struct Command {
        std::unique_ptr<HttpTransfer> start;
        std::uint64_t abort = 0;
        bool keepResumable = false;
        std::promise<void> aborted;
    };

    void Run();
    // Carries out the queued commands; false once the thread is to stop.
    bool TakeCommands();
    void Add(std::unique_ptr<HttpTransfer> transfer);
    void Remove(std::uint64_t id, bool keepResumable);
    void CollectEnds();
    void CheckRunning();
    void Post(TransferUpdate update);

    void* multi = nullptr;  // CURLM*
    // Owned by the transfer thread.
    std::map<std::uint64_t, std::unique_ptr<HttpTransfer>> running;

    std::mutex mutex;
    std::condition_variable updated;
    std::deque<Command> commands;        // guarded by mutex
    std::vector<TransferUpdate> updates;  // guarded by mutex
    bool stopping = false;                // guarded by mutex
    std::thread thread;
};
