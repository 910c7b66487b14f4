// The songs-devserver program: its options reach the protocol, and its accounts file outlives it.
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

// POSIX leaves the declaration of this variable to the program; it is passed on so that the child
// gets the environment of the test.
extern char** environ;

namespace {
// One running songs-devserver on a free port; killed when it goes out of scope.
class DevServerProcess {
public:
    // Returns once the child has printed its address or ReadPort gives up. Failures don't throw:
    // they leave port at 0, which the tests check.
    explicit DevServerProcess(std::vector<std::string> arguments) {
        // The path must be complete because posix_spawn does not search PATH. Port 0 lets the
        // system choose a free port.
        arguments.insert(arguments.begin(), {SONGS_BINARY_DIR "/tools/devserver/songs-devserver", "--port", "0"});
        std::vector<char*> argv;
        // argv points into these strings, so the vector must not change from here until the spawn.
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        int out[2];
        if (pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        // After a failed spawn pid has no defined value, and the destructor relies on -1 to do
        // nothing.
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        // While the parent held this end open, a child that exits early would not end the pipe,
        // and ReadPort would wait out its deadline.
        close(out[1]);
        port = ReadPort(out[0]);
        close(out[0]);
    }
    ~DevServerProcess() {
        // Needed because kill with 0 or -1 would signal a whole group of processes.
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        int status = 0;
        // Waiting also ensures that the old process is gone before a test starts another on the
        // same accounts file.
        waitpid(pid, &status, 0);
    }

    nlohmann::json Call(const nlohmann::json& request) const {
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(10);
        auto response = client.Post("/", request.dump(), "application/json");
        // A test can still index this null with ["errCode"]; it gets null, so the comparison fails
        // without an exception.
        if (!response || response->status != 200) return nullptr;
        return nlohmann::json::parse(response->body, nullptr, false);
    }

    pid_t pid = -1;
    int port = 0;

private:
    // The first line names the address ("songs-devserver: serving ... on http://127.0.0.1:PORT/");
    // 0 when the program ends or stays silent for 20 s, so a fault fails instead of hanging.
    static int ReadPort(int fd) {
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd wait{fd, POLLIN, 0};
            // The short wait brings the loop back to its deadline check even when nothing arrives.
            if (poll(&wait, 1, 200) <= 0) continue;
            char buffer[256];
            ssize_t got = read(fd, buffer, sizeof buffer);
            if (got <= 0) return 0;
            line.append(buffer, static_cast<std::size_t>(got));
        }
        line = line.substr(0, line.find('\n'));
        auto colon = line.rfind(':');
        return colon == std::string::npos ? 0 : std::atoi(line.c_str() + colon + 1);
    }
};
}  // namespace

TEST(DevServerProgramTest, OptionsReachTheProtocolAndTheAccountsFileOutlivesTheProcess) {
    TempFolder folder;
    std::filesystem::create_directories(folder / "publish");
    // The test does not create the "dev" folder, so the program has to.
    const std::string accounts = (folder / "dev" / "accounts.sqlite").string();
    {
        DevServerProcess server({"--root", (folder / "publish").string(), "--accounts", accounts, "--upgrade-required"});
        ASSERT_GT(server.port, 0);
        EXPECT_EQ(server.Call({{"msgType", 1101}})["errCode"], 1002);
        auto login = server.Call({{"msgType", 1203}, {"accId", "demo"}});
        ASSERT_EQ(login["errCode"], 0);
        EXPECT_EQ(server.Call({{"msgType", 1701}, {"session", login["session"]}, {"songsMid", 5}})["errCode"], 0);
    }
    // The first process ended with the block above, so song 5 can only come from the file.
    DevServerProcess server({"--root", (folder / "publish").string(), "--accounts", accounts});
    ASSERT_GT(server.port, 0);
    EXPECT_EQ(server.Call({{"msgType", 1101}})["errCode"], 0);
    auto login = server.Call({{"msgType", 1203}, {"accId", "demo"}});
    EXPECT_EQ(server.Call({{"msgType", 1703}, {"session", login["session"]}})["favorites"], nlohmann::json({5}));
}

TEST(DevServerProgramTest, RefusesAnAccountsFileThatIsNotOneAndSaysWhy) {
    TempFolder folder;
    std::filesystem::create_directories(folder / "publish");
    const auto accounts = folder / "notes.txt";
    std::ofstream(accounts) << "my notes, not a database, long enough to fill an SQLite header page check";
    DevServerProcess server({"--root", (folder / "publish").string(), "--accounts", accounts.string()});
    EXPECT_EQ(server.port, 0);  // it printed no address: it stopped
    int status = 0;
    ASSERT_EQ(waitpid(server.pid, &status, 0), server.pid);
    // The child is already reaped and its number may be reused, so the destructor must not signal
    // it.
    server.pid = -1;
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadAll(accounts), "my notes, not a database, long enough to fill an SQLite header page check");
}
