#pragma once
// One running instance of a program per socket: the first start listens on a UNIX socket, a later
// start hands its message to it over that socket and ends. Main thread only.
//
// Safety: the socket lives in a folder only this user can enter (the runtime folder), the socket
// file itself is 0600, and the running instance also checks each peer's uid (SO_PEERCRED). A
// message has a size cap. Which process is the instance is decided by a lock (flock) held for the
// instance's life on a file beside the socket, so a socket left by a dead instance is simply
// replaced; a clean end removes both files.

#include "engine/core/Result.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class InstanceChannel;

enum class ClaimOutcome {
    Listening,   // this process is the running instance
    Forwarded,   // the running instance took the message
    Unanswered,  // another instance holds the lock but did not take the message (hung, starting, or
                 // a message it cannot take); a message whose sender gave up is dropped by it
};

struct InstanceClaim {
    ClaimOutcome outcome = ClaimOutcome::Listening;
    std::unique_ptr<InstanceChannel> channel;  // set when Listening
    std::string reason;                        // why, when Unanswered
};

class InstanceChannel {
public:
    static constexpr std::size_t messageCap = 4096;

    // The per-user folder for the socket: $XDG_RUNTIME_DIR, else "<temp>/<privateName>-<uid>",
    // created 0700 and refused unless it is a real folder of this user that nobody else may enter.
    static Result<std::filesystem::path> RuntimeFolder(std::string_view privateName);

    // Becomes the running instance listening on socketPath, or forwards the message to the one
    // that runs. The message never decides which: a first start listens whatever it carries, and
    // once another process holds the lock, whatever keeps the message from it (the message over
    // the cap included) is Unanswered. An error text means no instance could be settled (the
    // socket path too long, the lock file or the socket unusable); the caller decides whether to
    // run alone then.
    static Result<InstanceClaim> Claim(const std::filesystem::path& socketPath, std::string_view message);

    ~InstanceChannel();
    InstanceChannel(const InstanceChannel&) = delete;
    InstanceChannel& operator=(const InstanceChannel&) = delete;

    // Messages that later starts have finished sending, oldest first. Never blocks: a sender that
    // is still writing stays pending until it is done, goes over the cap or takes too long.
    std::vector<std::string> Poll();

    const std::filesystem::path& SocketPath() const { return socketPath; }

private:
    struct Pending {
        int descriptor = -1;
        std::string bytes;
        std::chrono::steady_clock::time_point deadline;
    };

    InstanceChannel(int listenDescriptor, int lockDescriptor, std::filesystem::path path);
    void AcceptWaiting();
    // True when the connection is finished with (message taken or refused).
    bool ReadPending(Pending& pending, std::vector<std::string>& messages);

    int listener = -1;
    int lock = -1;
    std::filesystem::path socketPath;
    std::vector<Pending> pending;
};
