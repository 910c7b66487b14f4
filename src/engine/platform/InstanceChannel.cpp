#include "engine/platform/InstanceChannel.h"

#include "engine/core/Log.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {
using Clock = std::chrono::steady_clock;

// How long a running instance waits for a sender to finish, and a sender for the instance to
// confirm; and how long a later start waits for an instance that holds the lock to listen.
constexpr auto senderLimit = std::chrono::seconds(2);
// Longer than senderLimit, and counted in milliseconds because poll takes it that way.
constexpr int confirmLimitMs = 5000;
constexpr auto startingLimit = std::chrono::seconds(2);
constexpr char confirmation = 'k';

// Reads errno, so call it before any other system call, such as close, can overwrite the value.
std::string Errno(const std::string& what) { return what + ": " + std::strerror(errno); }

Result<sockaddr_un> Address(const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    // The terminating zero must fit too, hence >=: with the 108 bytes Linux gives sun_path, a path
    // of 107 bytes passes and one of 108 is refused.
    if (text.size() >= sizeof(address.sun_path)) return Fail("socket path too long: " + text);
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return address;
}

// The kernel records the peer's uid, so the other side cannot choose what is compared here. A
// failed query counts as a stranger.
bool PeerIsThisUser(int descriptor) {
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    if (::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return false;
    return credentials.uid == ::geteuid();
}

Status SendAll(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        // send may take only part of the bytes, so the loop drops what went out and sends the
        // rest. MSG_NOSIGNAL turns a closed peer into an error result instead of a SIGPIPE that
        // would end the process.
        const ssize_t sent = ::send(descriptor, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent < 0) return Fail(Errno("cannot send the message"));
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return {};
}

enum class Connection { Made, NoInstance };

// Connects to a listening instance; NoInstance when nobody listens there (yet).
Result<Connection> Connect(int descriptor, const sockaddr_un& address) {
    if (::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0)
        return Connection::Made;
    // ENOENT means there is no socket file yet, ECONNREFUSED that the file exists but nobody
    // listens on it. Claim retries both for a while; other errors end the claim.
    if (errno == ENOENT || errno == ECONNREFUSED) return Connection::NoInstance;
    return Fail(Errno(std::string("cannot reach the running instance at ") + address.sun_path));
}

Status Forward(int descriptor, std::string_view message) {
    if (!PeerIsThisUser(descriptor)) return Fail("the running instance belongs to another user");
    if (auto sent = SendAll(descriptor, message); !sent) return sent;
    ::shutdown(descriptor, SHUT_WR);
    pollfd wait{descriptor, POLLIN, 0};
    int ready = 0;
    while ((ready = ::poll(&wait, 1, confirmLimitMs)) < 0 && errno == EINTR) {
    }
    // Giving up shuts the way back first: from then on the instance's confirmation fails and it
    // drops the message, while one that came before still counts. The kernel orders the two, so
    // the message is taken exactly when this start reports it handed over.
    if (ready != 1) ::shutdown(descriptor, SHUT_RD);
    char answer = 0;
    if (::recv(descriptor, &answer, 1, MSG_DONTWAIT) != 1 || answer != confirmation)
        return Fail("the running instance did not take the message");
    return {};
}

InstanceClaim Unanswered(std::string reason) { return {ClaimOutcome::Unanswered, nullptr, std::move(reason)}; }

std::string LockPath(const std::filesystem::path& socketPath) { return socketPath.string() + ".lock"; }

// Device and inode together identify a file, so a lock file removed and made again under the same
// name compares as different. False as well when the name is gone.
bool IsCurrentFile(int descriptor, const std::string& path) {
    struct stat open{}, named{};
    return ::fstat(descriptor, &open) == 0 && ::lstat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

// Replaces whatever socket a dead instance left; refuses anything that is not a socket.
Status RemoveStaleSocket(const std::filesystem::path& path) {
    struct stat facts{};
    if (::lstat(path.c_str(), &facts) != 0) return errno == ENOENT ? Status{} : Fail(Errno("cannot inspect " + path.string()));
    if (!S_ISSOCK(facts.st_mode)) return Fail(path.string() + " is in the way and is not a socket");
    if (::unlink(path.c_str()) != 0) return Fail(Errno("cannot replace " + path.string()));
    return {};
}

// Call only while holding the lock: that is what makes a socket found at the path a leftover that
// may be removed. The descriptor is non-blocking, which lets AcceptWaiting stop once no connection
// waits.
Result<int> Listen(const std::filesystem::path& path, const sockaddr_un& address) {
    if (auto removed = RemoveStaleSocket(path); !removed) return removed.TakeFailure();
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (descriptor < 0) return Fail(Errno("cannot make a socket"));
    // The mode is set between bind and listen, so no connection can be made before the file is
    // 0600.
    if (::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        ::chmod(path.c_str(), 0600) != 0 || ::listen(descriptor, 16) != 0) {
        // The text is built before close, which may change errno.
        const std::string error = Errno("cannot listen on " + path.string());
        ::close(descriptor);
        return Fail(error);
    }
    return descriptor;
}
}  // namespace

Result<std::filesystem::path> InstanceChannel::RuntimeFolder(std::string_view privateName) {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) return std::filesystem::path(runtime);
    std::error_code error;
    const auto folder = std::filesystem::temp_directory_path(error) /
                        (std::string(privateName) + "-" + std::to_string(::geteuid()));
    if (error) return Fail("no temporary folder: " + error.message());
    // An existing folder is accepted here and judged by the checks below, which a folder just made
    // passes as well.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return Fail(Errno("cannot make " + folder.string()));
    struct stat facts{};
    // lstat does not follow a symbolic link, so a link placed under this name fails the S_ISDIR
    // test. The mask 077 covers group and others: mode 0700 leaves 0 and passes, 0750 leaves 050
    // and is refused.
    if (::lstat(folder.c_str(), &facts) != 0) return Fail(Errno("cannot inspect " + folder.string()));
    if (!S_ISDIR(facts.st_mode) || facts.st_uid != ::geteuid() || (facts.st_mode & 077) != 0)
        return Fail(folder.string() + " is not a private folder of this user");
    return folder;
}

Result<InstanceClaim> InstanceChannel::Claim(const std::filesystem::path& socketPath, std::string_view message) {
    auto address = Address(socketPath);
    if (!address) return address.TakeFailure();
    const std::string lockPath = LockPath(socketPath);
    int lock = -1;
    const auto giveUp = Clock::now() + startingLimit;
    for (;;) {
        if (lock < 0) lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (lock < 0) return Fail(Errno("cannot open " + lockPath));
        if (::flock(lock, LOCK_EX | LOCK_NB) == 0) {
            // An instance that ended removed the file this descriptor was opened on; the lock
            // that counts is the one on the file now in its place.
            if (!IsCurrentFile(lock, lockPath)) {
                ::close(lock);
                lock = -1;
                continue;
            }
            auto listener = Listen(socketPath, address.Value());
            if (!listener) {
                ::close(lock);
                return listener.TakeFailure();
            }
            InstanceClaim claim;
            claim.channel.reset(new InstanceChannel(listener.Value(), lock, socketPath));
            return claim;
        }
        // Another process holds the lock: it runs, or is about to listen. Whatever keeps the
        // message from it now, this process is not the instance.
        if (message.size() > messageCap) {
            ::close(lock);
            return Unanswered("the message is longer than the " + std::to_string(messageCap) +
                              " bytes a running instance takes");
        }
        const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (descriptor < 0) {
            ::close(lock);
            return Unanswered(Errno("cannot make a socket"));
        }
        auto connection = Connect(descriptor, address.Value());
        if (!connection) {
            ::close(descriptor);
            ::close(lock);
            return Unanswered(connection.Error());
        }
        if (connection.Value() == Connection::Made || Clock::now() > giveUp) {
            Status forwarded = connection.Value() == Connection::Made
                                   ? Forward(descriptor, message)
                                   : Fail("the running instance does not listen on " + socketPath.string());
            ::close(descriptor);
            ::close(lock);
            if (!forwarded) return Unanswered(forwarded.Error());
            return InstanceClaim{ClaimOutcome::Forwarded, nullptr, {}};
        }
        ::close(descriptor);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

InstanceChannel::InstanceChannel(int listenDescriptor, int lockDescriptor, std::filesystem::path path)
    : listener(listenDescriptor), lock(lockDescriptor), socketPath(std::move(path)) {}

InstanceChannel::~InstanceChannel() {
    // Senders still pending get no confirmation, so their Forward reports that the message was not
    // taken.
    for (Pending& connection : pending) ::close(connection.descriptor);
    ::close(listener);
    // Still holding the lock, so both files are ours to remove; a start that opened the lock
    // file before it went notices (IsCurrentFile) and opens the new one.
    ::unlink(socketPath.c_str());
    ::unlink(LockPath(socketPath).c_str());
    ::close(lock);
}

std::vector<std::string> InstanceChannel::Poll() {
    // Accepting comes first, so a sender that has already finished is read and answered in this
    // same call.
    AcceptWaiting();
    std::vector<std::string> messages;
    std::erase_if(pending, [&](Pending& connection) {
        if (!ReadPending(connection, messages)) return false;
        ::close(connection.descriptor);
        return true;
    });
    return messages;
}

void InstanceChannel::AcceptWaiting() {
    for (;;) {
        const int descriptor = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (descriptor < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) Log::Warning("{}", Errno("instance socket"));
            return;
        }
        if (!PeerIsThisUser(descriptor)) {
            Log::Warning("refused a message from another user");
            ::close(descriptor);
            continue;
        }
        // The deadline is fixed on acceptance and arriving bytes do not extend it.
        pending.push_back({descriptor, {}, Clock::now() + senderLimit});
    }
}

bool InstanceChannel::ReadPending(Pending& connection, std::vector<std::string>& messages) {
    char buffer[1024];
    for (;;) {
        const ssize_t count = ::recv(connection.descriptor, buffer, sizeof(buffer), MSG_DONTWAIT);
        if (count > 0) {
            connection.bytes.append(buffer, static_cast<std::size_t>(count));
            if (connection.bytes.size() > messageCap) {
                Log::Warning("refused a message longer than {} bytes", messageCap);
                return true;
            }
            continue;
        }
        if (count == 0) {
            // A sender that gave up waiting (and said so) has shut the way back or gone: its
            // message is not acted on behind its back.
            const char answer = confirmation;
            if (::send(connection.descriptor, &answer, 1, MSG_NOSIGNAL | MSG_DONTWAIT) != 1) {
                Log::Warning("dropped a message whose sender has gone");
                return true;
            }
            messages.push_back(std::move(connection.bytes));
            return true;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (Clock::now() < connection.deadline) return false;
            Log::Warning("dropped a message that was not finished in time");
            return true;
        }
        return true;
    }
}
