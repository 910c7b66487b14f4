/*
 * Forks and execs a program with its standard output tied to a pipe, then reads that pipe line by
 * line against a deadline. Start hands the child's pid and the pipe's read end to a new object,
 * whose destructor stops the child and closes the pipe. IsRunning does the reaping and sets pid to
 * -1, and Stop relies on that to know when no signal may be sent any more.
 */
#include "engine/platform/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace {
using Clock = std::chrono::steady_clock;

// Never negative, since poll takes a negative timeout as "wait forever". Part milliseconds are
// cut: 0.4 ms left gives 0, and poll returns at once.
int Remaining(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}
}  // namespace

Result<std::unique_ptr<ChildProcess>> ChildProcess::Start(const std::vector<std::string>& arguments) {
    if (arguments.empty() || arguments.front().empty()) return Fail("no program to start");
    std::vector<std::string> copies = arguments;  // exec wants writable strings
    std::vector<char*> argv;
    // argv points into the strings of `copies`, so that vector must not change until the fork is
    // done. A NUL byte would cut the argument short for exec.
    for (std::string& argument : copies) {
        if (argument.find('\0') != std::string::npos) return Fail("an argument holds a NUL byte");
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    const bool searched = arguments.front().find('/') == std::string::npos;
    // A failed exec shows only as exit status 127 in the child, so a given path is checked here,
    // where the reason can still be reported.
    if (!searched && ::access(argv[0], X_OK) != 0)
        return Fail("cannot start " + arguments.front() + ": " + std::strerror(errno));
    int pipe[2];
    // dup2 clears close-on-exec on the copy it makes, so the child's program keeps its standard
    // output but neither original pipe end.
    if (::pipe2(pipe, O_CLOEXEC) != 0) return Fail(std::string("cannot make a pipe: ") + std::strerror(errno));
    const int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const pid_t parent = ::getpid();
    // Between fork and exec only async-signal-safe calls: the child also ends with this process
    // (PR_SET_PDEATHSIG), so a crash or a kill of the parent leaves no helper behind.
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipe[1], STDOUT_FILENO);
        if (nothing >= 0) ::dup2(nothing, STDIN_FILENO);
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, no death signal would come; a changed
        // parent pid shows that case.
        if (::getppid() != parent) ::_exit(127);
        if (searched)
            ::execvp(argv[0], argv.data());
        else
            ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    // Saved before the closes below can overwrite it. The parent must give up its write end, or
    // reading would never meet the end of the output.
    const int forkError = errno;
    ::close(pipe[1]);
    if (nothing >= 0) ::close(nothing);
    if (child < 0) {
        ::close(pipe[0]);
        return Fail("cannot start " + arguments.front() + ": " + std::strerror(forkError));
    }
    return std::unique_ptr<ChildProcess>(new ChildProcess(child, pipe[0]));
}

Result<std::filesystem::path> ChildProcess::OwnProgram() {
    std::error_code error;
    auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return Fail("cannot tell where this program is: " + error.message());
    return program;
}

ChildProcess::~ChildProcess() {
    Stop();
    if (output >= 0) ::close(output);
}

Result<std::string> ChildProcess::ReadLine(std::chrono::milliseconds timeout) {
    // Fixed once, so output arriving in pieces without a line end cannot stretch the wait.
    const auto deadline = Clock::now() + timeout;
    while (true) {
        // Buffered lines go out before the pipe is touched: with "a\nb\nc" pending, two calls
        // return "a" and "b", and "c" waits for its line end.
        if (const auto end = pending.find('\n'); end != std::string::npos) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            return line;
        }
        if (output < 0) return Fail("the program's output is closed");
        pollfd wanted{output, POLLIN, 0};
        const int ready = ::poll(&wanted, 1, Remaining(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return Fail("the program wrote no line in time");
        char buffer[4096];
        const ssize_t got = ::read(output, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            ::close(output);
            output = -1;
            return Fail("the program closed its output");
        }
        pending.append(buffer, static_cast<std::size_t>(got));
    }
}

bool ChildProcess::IsRunning() {
    if (pid <= 0) return false;
    int status = 0;
    const pid_t reaped = ::waitpid(pid, &status, WNOHANG);
    if (reaped == 0) return true;
    // Once reaped, the pid may be given to another process, so it is forgotten here; ECHILD means
    // there is no such child left to wait for.
    if (reaped == pid || (reaped < 0 && errno == ECHILD)) pid = -1;
    return pid > 0;
}

void ChildProcess::Stop(std::chrono::milliseconds grace) {
    if (!IsRunning()) return;
    ::kill(pid, SIGTERM);
    const auto deadline = Clock::now() + grace;
    while (IsRunning() && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // A child that has ended but is not reaped keeps its pid, so the SIGKILL below cannot reach a
    // stranger.
    if (!IsRunning()) return;
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    pid = -1;
}
