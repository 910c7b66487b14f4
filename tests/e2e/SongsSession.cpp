/*
 * Keeps one songs process alive behind two pipes and exchanges single lines of JSON with it. Send
 * writes a command and waits in ReadLine for the answering line, while standard error goes to a
 * file that is read only on request. The process id doubles as the state: it is positive from a
 * successful spawn until Quit or Kill has reaped the process, and Send, Quit and Kill do nothing
 * with the process otherwise.
 */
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
nlohmann::json Failure(const std::string& why) { return {{"ok", false}, {"error", why}}; }

// Writes the whole text; false when the reader has gone.
bool WriteAll(int fd, const std::string& text) {
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n <= 0) return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}
}  // namespace

SongsSession::SongsSession(const std::vector<std::string>& args, std::filesystem::path errorFile)
    : errors(std::move(errorFile)) {
    int input[2], output[2];
    // Close-on-exec keeps the original pipe ends out of the child; only the copies made by dup2
    // stay open there. Otherwise the child would hold a writer to its own input and never see it
    // end.
    if (::pipe2(input, O_CLOEXEC) != 0) return;
    if (::pipe2(output, O_CLOEXEC) != 0) {
        ::close(input[0]);
        ::close(input[1]);
        return;
    }
    std::vector<std::string> line{std::string(SONGS_BINARY_DIR) + "/src/songs"};
    line.insert(line.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers refer to the strings in line, which must not change before the spawn.
    for (auto& arg : line) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // A write to a process that has ended must fail, not end the test.
    std::signal(SIGPIPE, SIG_IGN);
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    // The child's ends are closed here too; while output[1] stayed open in this process, reading
    // would never report that songs has ended.
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(output[1]);
    toSongs = input[1];
    fromSongs = output[0];
}

SongsSession::~SongsSession() {
    Quit();
    if (toSongs >= 0) ::close(toSongs);
    if (fromSongs >= 0) ::close(fromSongs);
}

int SongsSession::Quit() {
    if (pid <= 0) return -1;
    WriteAll(toSongs, R"({"cmd":"quit"})" "\n");
    ::close(toSongs);
    toSongs = -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        // Closing the input has already signalled the end, so a process still alive after 10
        // seconds is killed.
        if (std::chrono::steady_clock::now() > deadline) {
            Kill();
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void SongsSession::Kill() {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    pid = -1;
}

bool SongsSession::ReadLine(std::string& line, int timeLimitSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeLimitSeconds);
    while (true) {
        if (const auto end = pending.find('\n'); end != std::string::npos) {
            // Bytes after the newline stay in pending and serve the next call before anything is
            // read.
            line = pending.substr(0, end);
            pending.erase(0, end + 1);
            return true;
        }
        using std::chrono::milliseconds;
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd readable{fromSongs, POLLIN, 0};
        // A timeout or an interrupted poll goes round again, where the remaining time decides.
        if (::poll(&readable, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[65536];
        const ssize_t n = ::read(fromSongs, buffer, sizeof buffer);
        if (n <= 0) return false;  // it ended
        pending.append(buffer, static_cast<std::size_t>(n));
    }
}

nlohmann::json SongsSession::Send(const nlohmann::json& command, int timeLimitSeconds) {
    if (pid <= 0) return Failure("songs is not running");
    if (!WriteAll(toSongs, command.dump() + "\n")) return Failure("songs has ended: " + StandardError());
    std::string line;
    if (!ReadLine(line, timeLimitSeconds)) {
        // A late answer would be taken for the next command's, so the session ends here.
        Kill();
        return Failure("no answer to " + command.dump() + " within " + std::to_string(timeLimitSeconds) + " s");
    }
    nlohmann::json answer = nlohmann::json::parse(line, nullptr, false);
    if (answer.is_discarded()) return Failure("not JSON: " + line);
    return answer;
}

std::string SongsSession::StandardError() const { return ReadAll(errors); }
