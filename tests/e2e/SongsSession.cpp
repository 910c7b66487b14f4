#include "SongsSession.h"

#include "support/TempFolder.h"

#include <chrono>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
nlohmann::json Failure(const std::string& error) { return {{"ok", false}, {"error", error}}; }

// Waits for the child's exit until the deadline; true when it has exited.
bool Reaped(pid_t pid, int& status, std::chrono::steady_clock::time_point deadline) {
    while (true) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid || done < 0) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}
}  // namespace

SongsSession::SongsSession(const std::vector<std::string>& args, std::filesystem::path errors_)
    : errors(std::move(errors_)) {
    // A write to a session that has died must fail as a value, not end the test program.
    std::signal(SIGPIPE, SIG_IGN);
    int input[2] = {-1, -1};
    int output[2] = {-1, -1};
    if (pipe2(input, O_CLOEXEC) != 0) return;
    if (pipe2(output, O_CLOEXEC) != 0) {
        close(input[0]);
        close(input[1]);
        return;
    }
    std::vector<std::string> line{std::string(SONGS_BINARY_DIR) + "/src/songs"};
    line.insert(line.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& arg : line) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(input[0]);
    close(output[1]);
    toChild = input[1];
    fromChild = output[0];
    if (spawned != 0) pid = -1;
}

SongsSession::~SongsSession() {
    Kill();
    if (toChild >= 0) close(toChild);
    if (fromChild >= 0) close(fromChild);
}

nlohmann::json SongsSession::Send(const nlohmann::json& command, int timeLimitSeconds) {
    if (pid <= 0) return Failure("the session is not running");
    const std::string line = command.dump() + "\n";
    for (std::size_t written = 0; written < line.size();) {
        const ssize_t count = write(toChild, line.data() + written, line.size() - written);
        if (count <= 0) return Failure("the session does not read its commands any more");
        written += static_cast<std::size_t>(count);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeLimitSeconds);
    while (pending.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return Failure("no answer to " + command.dump() + " within " + std::to_string(timeLimitSeconds) + " s");
        pollfd ready{fromChild, POLLIN, 0};
        if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[65536];
        const ssize_t count = read(fromChild, buffer, sizeof buffer);
        if (count <= 0) return Failure("the session ended before answering " + command.dump());
        pending.append(buffer, static_cast<std::size_t>(count));
    }
    const std::size_t end = pending.find('\n');
    const std::string answer = pending.substr(0, end);
    pending.erase(0, end + 1);
    return nlohmann::json::parse(answer, nullptr, false);
}

int SongsSession::Quit() {
    if (pid <= 0) return -1;
    Send({{"cmd", "quit"}}, 10);
    close(toChild);
    toChild = -1;
    int status = 0;
    if (!Reaped(pid, status, std::chrono::steady_clock::now() + std::chrono::seconds(10))) {
        Kill();
        return -1;
    }
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string SongsSession::StandardError() const { return ReadAll(errors); }

void SongsSession::Kill() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
}
