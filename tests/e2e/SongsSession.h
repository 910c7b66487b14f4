#pragma once
// The real songs binary under automation, driven one command at a time: a walk reads each answer
// (the numbers a gate drew, the cards a filter left) before it chooses its next command.

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/types.h>

class SongsSession {
public:
    // Starts `songs <args>`; its standard error goes to `errors`.
    SongsSession(const std::vector<std::string>& args, std::filesystem::path errors);
    ~SongsSession();
    SongsSession(const SongsSession&) = delete;
    SongsSession& operator=(const SongsSession&) = delete;

    bool IsRunning() const { return pid > 0; }
    // One command and its answer; an answer that does not come within the time limit (or a
    // process that has gone) is {"ok": false, "error": ...}.
    nlohmann::json Send(const nlohmann::json& command, int timeLimitSeconds = 60);
    // Sends "quit" and waits for the exit; the exit code, or -1 when it had to be killed.
    int Quit();
    std::string StandardError() const;

private:
    pid_t pid = -1;
    int toChild = -1;
    int fromChild = -1;
    std::string pending;  // what has been read past the last answer
    std::filesystem::path errors;

    void Kill();
};
