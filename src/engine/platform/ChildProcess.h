#pragma once
// A helper program this process owns for as long as it runs (a local server, say): started from an
// argument vector, never through a shell; its standard output can be read line by line; it is
// stopped and reaped when the object goes, so it never outlives this process's wish for it.

#include "engine/core/Result.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class ChildProcess {
public:
    // arguments[0] is the program, looked up in PATH unless it holds a "/". Its standard error is
    // this process's; its standard input reads nothing.
    static Result<std::unique_ptr<ChildProcess>> Start(const std::vector<std::string>& arguments);
    // The running program's own file (to find the programs installed beside it).
    static Result<std::filesystem::path> OwnProgram();
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The next line the child writes (without its end), waiting at most `timeout`. A failure when
    // the time is up or the child closed its output (it has ended, most likely).
    Result<std::string> ReadLine(std::chrono::milliseconds timeout);
    // Asks the child to end (SIGTERM), gives it `grace` to do so, then kills it; reaps it either way.
    void Stop(std::chrono::milliseconds grace = std::chrono::milliseconds(3000));
    bool IsRunning();
    int Id() const { return pid; }

private:
    ChildProcess(int childPid, int outputFd) : pid(childPid), output(outputFd) {}

    int pid = -1;
    int output = -1;
    std::string pending;  // read past the last line handed out
};
