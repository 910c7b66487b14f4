#include "LinkFixture.h"

#include "engine/platform/InstanceChannel.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>
#include <thread>
#include <vector>

namespace {
using Messages = std::vector<std::string>;

class InstanceChannelTest : public LinkFixture {
protected:
    std::filesystem::path Socket() const { return folder / "runtime" / "songs-test.sock"; }

    // Polls until `count` messages arrived or two seconds passed.
    static Messages PollFor(InstanceChannel& channel, std::size_t count) {
        // May hold more than `count`, since one Poll can return several messages; callers compare
        // the whole list, so an extra one fails too. A caller that expects nothing waits the full
        // two seconds.
        Messages messages;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (messages.size() < count && std::chrono::steady_clock::now() < limit) {
            for (auto& message : channel.Poll()) messages.push_back(std::move(message));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return messages;
    }

    // Another start of the program, on its own thread (the running one must poll meanwhile).
    std::future<Forwarding> StartAnother(std::string message) const {
        // The async policy matters: a deferred task would run only at get(), after PollFor had
        // given up. The path is copied because the thread outlives this call.
        return std::async(std::launch::async, [path = Socket(), message] { return Forward(path, message); });
    }

    // Connects and sends raw bytes, as a misbehaving client would.
    int RawSend(const std::string& bytes) const {
        const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, Socket().c_str());
        // The connection succeeds before the channel polls, because the kernel queues it for the
        // listener. EXPECT is used since ASSERT cannot return from a non-void function.
        EXPECT_EQ(::connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        (void)::send(descriptor, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        // The caller closes it. Until then the sending side stays open, so the channel sees no end
        // of the message.
        return descriptor;
    }
};
}  // namespace

TEST_F(InstanceChannelTest, LaterStartsHandTheirMessagesToTheRunningOne) {
    auto first = InstanceChannel::Claim(Socket(), "");
    ASSERT_TRUE(first) << first.Error();
    ASSERT_TRUE(first->channel);
    EXPECT_EQ(first->outcome, ClaimOutcome::Listening);
    struct stat facts{};
    ASSERT_EQ(::stat(Socket().c_str(), &facts), 0);
    EXPECT_EQ(facts.st_mode & 0777, 0600u);

    for (const std::string& message : Messages{"Launcher?acc-2?638000000000000000", "", std::string(4096, 'x')}) {
        SCOPED_TRACE(message.substr(0, 40));
        auto second = StartAnother(message);
        EXPECT_EQ(PollFor(*first->channel, 1), Messages{message});
        const Forwarding claim = second.get();
        EXPECT_EQ(claim.error, "");
        EXPECT_TRUE(claim.forwarded);
    }
}

TEST_F(InstanceChannelTest, TheMessageNeverDecidesWhichStartIsTheInstance) {
    // A message too long to hand over: the first start still listens, a later one still ends.
    auto first = InstanceChannel::Claim(Socket(), std::string(5000, 'x'));
    ASSERT_TRUE(first) << first.Error();
    EXPECT_EQ(first->outcome, ClaimOutcome::Listening);
    ASSERT_TRUE(first->channel);

    auto tooLong = InstanceChannel::Claim(Socket(), std::string(4097, 'x'));
    ASSERT_TRUE(tooLong) << tooLong.Error();
    EXPECT_EQ(tooLong->outcome, ClaimOutcome::Unanswered);
    EXPECT_FALSE(tooLong->channel);
    EXPECT_NE(tooLong->reason.find("4096"), std::string::npos) << tooLong->reason;
    EXPECT_EQ(first->channel->Poll(), Messages{});
}

TEST_F(InstanceChannelTest, BadSendersAreDroppedAndTheChannelGoesOn) {
    auto first = InstanceChannel::Claim(Socket(), "");
    ASSERT_TRUE(first && first->channel);

    const int overCap = RawSend(std::string(5000, 'y'));
    const int silent = RawSend("half a mess");  // never finishes
    // Both connections are still open while this polls for its full two seconds.
    EXPECT_EQ(PollFor(*first->channel, 1), Messages{}) << "nothing over the cap, nothing unfinished";
    ::close(overCap);
    // Leaves the silent sender unfinished for longer still; its partial text must not surface
    // afterwards either.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    EXPECT_EQ(first->channel->Poll(), Messages{});
    ::close(silent);

    // A proper start must still get through, so neither bad sender may have blocked or ended the
    // listener.
    auto second = StartAnother("Launcher?after");
    EXPECT_EQ(PollFor(*first->channel, 1), Messages{"Launcher?after"});
    EXPECT_TRUE(second.get().forwarded);
}

TEST_F(InstanceChannelTest, AnInstanceThatDoesNotAnswerIsNotJoined) {
    auto first = InstanceChannel::Claim(Socket(), "");
    ASSERT_TRUE(first && first->channel);
    // It never polls, as if hung: a later start neither hangs nor becomes a second instance.
    auto second = InstanceChannel::Claim(Socket(), "Launcher?acc-4");
    ASSERT_TRUE(second) << second.Error();
    EXPECT_EQ(second->outcome, ClaimOutcome::Unanswered);
    EXPECT_FALSE(second->channel);
    EXPECT_NE(second->reason.find("did not take the message"), std::string::npos) << second->reason;

    // When it comes back, the start that gave up (and said so) is not acted on behind its back;
    // the next one is.
    EXPECT_EQ(PollFor(*first->channel, 1), Messages{});
    auto third = StartAnother("Launcher?acc-5");
    EXPECT_EQ(PollFor(*first->channel, 1), Messages{"Launcher?acc-5"});
    EXPECT_TRUE(third.get().forwarded);
}

TEST_F(InstanceChannelTest, ASocketLeftByADeadInstanceIsReplaced) {
    {
        // What a killed instance leaves: a socket file nobody listens on.
        const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, Socket().c_str());
        // Bind creates the file and closing the descriptor does not remove it. Without a listen
        // call, connecting to it is refused.
        ASSERT_EQ(::bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        ::close(descriptor);
    }
    auto claim = InstanceChannel::Claim(Socket(), "Launcher?mine");
    ASSERT_TRUE(claim) << claim.Error();
    EXPECT_TRUE(claim->channel) << "the stale socket does not make this start forward into nothing";
    // Destroying the channel must remove its socket file, or the folder would not be empty.
    claim->channel.reset();
    EXPECT_TRUE(std::filesystem::is_empty(folder / "runtime")) << "a clean end leaves nothing behind";
    auto again = InstanceChannel::Claim(Socket(), "");
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->channel);

    // Something else in the socket's place is not removed.
    again->channel.reset();
    // The claim must fail and the text must survive, which shows that the file was neither deleted
    // nor overwritten.
    std::ofstream(Socket()) << "not a socket";
    EXPECT_FALSE(InstanceChannel::Claim(Socket(), ""));
    EXPECT_EQ(ReadAll(Socket()), "not a socket");
}

TEST_F(InstanceChannelTest, AnotherUserIsRefusedEvenWhenItReachesTheSocket) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    auto first = InstanceChannel::Claim(Socket(), "");
    ASSERT_TRUE(first && first->channel);
    // Open the way on purpose, so that only the peer check stands between the two users.
    std::filesystem::permissions(folder.path, std::filesystem::perms::all);
    // Connecting needs search permission on the folders and write permission on the socket, so all
    // three are opened.
    std::filesystem::permissions(folder / "runtime", std::filesystem::perms::all);
    std::filesystem::permissions(Socket(), std::filesystem::perms::all);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit, so that it runs no destructors or test teardown on what it
    // shares with the parent. Codes 3 to 5 name the step that failed, and 6 means it was wrongly
    // confirmed.
    if (child == 0) {
        // The group goes first, because after setuid the process may no longer change it.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
        const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, Socket().c_str());
        if (::connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) ::_exit(4);
        const char message[] = "Launcher?intruder";
        if (::send(descriptor, message, sizeof(message) - 1, MSG_NOSIGNAL) < 0) ::_exit(5);
        ::shutdown(descriptor, SHUT_WR);
        char answer = 0;
        ::_exit(::recv(descriptor, &answer, 1, 0) == 1 ? 6 : 0);
    }
    // Polling comes before waitpid, since the child blocks in recv until the channel deals with
    // it.
    Messages received = PollFor(*first->channel, 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(received, Messages{});
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "reached the socket, got no confirmation";
}

TEST_F(InstanceChannelTest, RuntimeFolderIsPrivate) {
    auto runtime = InstanceChannel::RuntimeFolder("songs");
    ASSERT_TRUE(runtime);
    EXPECT_EQ(runtime.Value(), folder / "runtime");

    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("TMPDIR", folder.path.c_str(), 1);
    // Without XDG_RUNTIME_DIR the folder lies under TMPDIR and carries the effective user id, as
    // in "songs-1000".
    const auto fallback = folder / ("songs-" + std::to_string(::geteuid()));
    runtime = InstanceChannel::RuntimeFolder("songs");
    ASSERT_TRUE(runtime) << runtime.Error();
    EXPECT_EQ(runtime.Value(), fallback);
    EXPECT_EQ(std::filesystem::status(fallback).permissions(), std::filesystem::perms::owner_all);
    EXPECT_TRUE(InstanceChannel::RuntimeFolder("songs")) << "the folder of an earlier run is taken again";

    std::filesystem::permissions(fallback, std::filesystem::perms::group_read | std::filesystem::perms::group_exec,
                                 std::filesystem::perm_options::add);
    EXPECT_FALSE(InstanceChannel::RuntimeFolder("songs")) << "a folder others may enter is refused";
    std::filesystem::remove(fallback);
    // The link's target is itself private, so a check that followed the link would accept it.
    std::filesystem::create_directory_symlink(folder / "runtime", fallback);
    EXPECT_FALSE(InstanceChannel::RuntimeFolder("songs")) << "a link planted in its place is refused";
}
