// The real program started twice on one data folder, as the launcher (or a person) would.
#include "LinkFixture.h"

#include "launcher/LaunchAddress.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

// Passed to posix_spawn so that each run inherits the folders the fixture set with setenv, the
// runtime folder among them.
extern char** environ;

namespace {
using Words = std::vector<std::string>;

// One run of the songs binary with its output in a file.
class SongsRun {
public:
    SongsRun(const Words& args, const std::filesystem::path& output, const std::filesystem::path& input = "/dev/null")
        : output(output) {
        Words argv{SONGS_BINARY};
        argv.insert(argv.end(), args.begin(), args.end());
        // These point into the strings of `argv`, so they are collected once that list is
        // complete. The null at the end is what posix_spawn expects.
        std::vector<char*> pointers;
        for (auto& arg : argv) pointers.push_back(arg.data());
        pointers.push_back(nullptr);
        // The child opens these files in place of its standard streams. With /dev/null as input it
        // reads end of file at once.
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 0, input.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&files, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&files, 2, (output.string() + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        EXPECT_EQ(posix_spawn(&pid, SONGS_BINARY, &files, nullptr, pointers.data(), environ), 0);
        posix_spawn_file_actions_destroy(&files);
    }
    ~SongsRun() {
        // The check matters because kill with -1 would signal every process the user may reach. It
        // also makes a failed assertion end the runs it leaves behind.
        if (pid > 0) Kill();
    }

    std::string Output() const { return ReadAll(output) + ReadAll(output.string() + ".err"); }
    bool WaitForDiagnostic(const std::string& text) const {
        return Within([&] { return ReadAll(output.string() + ".err").find(text) != std::string::npos; });
    }
    std::size_t Count(const std::string& text) const {
        const std::string all = ReadAll(output);
        std::size_t count = 0;
        for (auto at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++count;
        return count;
    }
    bool WaitFor(const std::string& text, std::size_t times = 1) const {
        return Within([&] { return Count(text) >= times; });
    }
    // The exit code, or -1 when it did not end in time.
    int Wait() {
        int status = 0;
        if (!Within([&] { return ::waitpid(pid, &status, WNOHANG) == pid; })) return -1;
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Ends it the hard way, as a crash would: nothing is cleaned up.
    void Kill() {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }

private:
    template <class Predicate>
    static bool Within(Predicate done) {
        // The condition is tested before the clock, so one that already holds succeeds without a
        // sleep.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done()) {
            if (std::chrono::steady_clock::now() > limit) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    std::filesystem::path output;
    pid_t pid = -1;
};

class SecondStartTest : public LinkFixture {};
}  // namespace

TEST(LaunchAddressTest, TheAddressCarriesTheMessage) {
    struct Case {
        const char* address;
        const char* message;  // nullptr: refused
    };
    for (const Case& c : {Case{"songs://Launcher%3Facc-1%3F638000000000000000", "Launcher?acc-1?638000000000000000"},
                          Case{"songs://Launcher?acc-1?638000000000000000", "Launcher?acc-1?638000000000000000"},
                          Case{"SONGS://Launcher%3fx", "Launcher?x"}, Case{"songs://", ""},
                          Case{"songs://a%20b%25", "a b%"}, Case{"songs://bad%4", nullptr}, Case{"songs://bad%zz", nullptr},
                          Case{"songs://nul%00", nullptr}, Case{"https://Launcher?x", nullptr}, Case{"songs:Launcher", nullptr},
                          Case{"Launcher?acc?1", nullptr}}) {
        SCOPED_TRACE(c.address);
        auto message = LaunchAddress::Message(c.address);
        if (!c.message) {
            EXPECT_FALSE(message);
            continue;
        }
        ASSERT_TRUE(message) << message.Error();
        EXPECT_EQ(message.Value(), c.message);
    }
}

TEST_F(SecondStartTest, ASecondStartHandsItsMessageToTheRunningOneAndEnds) {
    const std::string data = (folder / "data").string();
    SongsRun first({"--headless", "--report", "--log", "--data-dir", data}, folder / "first.txt");
    ASSERT_TRUE(first.WaitFor("reached IntroScene")) << first.Output();

    SongsRun second({"--headless", "--report", "--data-dir", data, "songs://Launcher%3Facc-5%3F1"}, folder / "second.txt");
    EXPECT_EQ(second.Wait(), 0) << second.Output();
    EXPECT_EQ(second.Count("reached"), 0u) << "the second start never runs the application";
    EXPECT_TRUE(first.WaitFor("reached AppManagerScene", 2)) << "a new message restarts the running one\n"
                                                             << first.Output();
    ASSERT_TRUE(first.WaitFor("reached IntroScene", 2)) << first.Output();

    // What songs refuses at its door, handed over by another sender: ignored, no restart; the
    // next good message restarts it once.
    auto socket = DesktopBridge::InstanceSocket("songs", data);
    ASSERT_TRUE(socket) << socket.Error();
    EXPECT_TRUE(Forward(socket.Value(), "Launcher?acc\xFF?1").forwarded);
    EXPECT_TRUE(first.WaitForDiagnostic("ignored a launcher message")) << first.Output();
    EXPECT_TRUE(Forward(socket.Value(), "Launcher?acc-6?1").forwarded);
    EXPECT_TRUE(first.WaitFor("reached AppManagerScene", 3)) << first.Output();
    EXPECT_TRUE(first.WaitFor("reached IntroScene", 3)) << first.Output();
    EXPECT_EQ(first.Count("reached AppManagerScene"), 3u) << first.Output();

    // Runs on their own data folder, and automation runs, are never captured.
    SongsRun elsewhere({"--headless", "--report", "--frames", "5", "--data-dir", (folder / "other").string()},
                  folder / "elsewhere.txt");
    EXPECT_EQ(elsewhere.Wait(), 0);
    EXPECT_EQ(elsewhere.Count("stopped after 5 frames"), 1u) << elsewhere.Output();
    std::ofstream(folder / "quit.jsonl") << "{\"cmd\":\"frames\",\"count\":3}\n{\"cmd\":\"quit\"}\n";
    SongsRun automated({"--automation", "--headless", "--data-dir", data}, folder / "automated.txt", folder / "quit.jsonl");
    EXPECT_EQ(automated.Wait(), 0);
    EXPECT_EQ(automated.Count("\"ok\":true"), 2u) << automated.Output();

    // A crashed instance leaves its socket behind; the next start replaces it and runs.
    first.Kill();
    SongsRun third({"--headless", "--report", "--frames", "30", "--data-dir", data}, folder / "third.txt");
    EXPECT_EQ(third.Wait(), 0);
    EXPECT_EQ(third.Count("stopped after 30 frames"), 1u) << third.Output();
}

TEST_F(SecondStartTest, AMessageThatCannotBeTakenIsRefusedBeforeAnythingElse) {
    // Too long to hand over to a running instance, or an account that is not UTF-8 text (the login
    // could never send it): exit 2 with the reason, before the data folder is even made.
    struct Case {
        Words args;
        const char* error;
    };
    const std::string padded = "Launcher?acc-\xC3\xA9?1?" + std::string(4096 - 18, 'p');
    ASSERT_EQ(padded.size(), 4096u);
    const Case cases[] = {
        {{"https://example.org"}, "not a songs:// address"},
        {{"songs://" + std::string(5000, 'x')}, "more than the 4096"},
        {{"--launch-message", padded + "p"}, "more than the 4096"},
        {{"songs://Launcher%3Facc%FF%3F1"}, "not UTF-8"},
        {{"--launch-message", "Launcher?acc\xFF?1"}, "not UTF-8"},
        {{"--frames", "5", "--launch-message", padded}, nullptr},  // at the limit, UTF-8: taken
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back().substr(0, 40));
        const auto data = folder / ("data-" + std::to_string(++run));
        Words args{"--headless", "--report", "--data-dir", data.string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SongsRun refused(args, folder / ("run-" + std::to_string(run) + ".txt"));
        if (!c.error) {
            EXPECT_EQ(refused.Wait(), 0) << refused.Output();
            EXPECT_EQ(refused.Count("stopped after 5 frames"), 1u) << refused.Output();
            continue;
        }
        EXPECT_EQ(refused.Wait(), 2);
        EXPECT_NE(refused.Output().find(c.error), std::string::npos) << refused.Output();
        EXPECT_FALSE(std::filesystem::exists(data)) << "nothing ran";
    }
}
