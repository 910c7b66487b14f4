/*
 * Spawns a program with this process's environment and leaves a detached thread waiting for it, so
 * the caller returns at once and no zombie remains.
 */
#include "engine/platform/DetachedProcess.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

Status DetachedProcess::Start(const std::vector<std::string>& arguments) {
    if (arguments.empty() || arguments.front().empty()) return Fail("no program to start");
    std::vector<std::string> copies = arguments;  // posix_spawn wants writable strings
    std::vector<char*> argv;
    for (std::string& argument : copies) {
        // C strings end at the first NUL, so the program would receive a shortened argument. The
        // pointers collected here point into copies, which must stay unchanged until the spawn.
        if (argument.find('\0') != std::string::npos) return Fail("an argument holds a NUL byte");
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    const int error = ::posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ);
    if (error != 0) return Fail("cannot start " + arguments.front() + ": " + std::strerror(error));
    std::thread([child] {
        int status = 0;
        // A signal can interrupt the wait, which is then repeated; another error ends the thread.
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return {};
}
