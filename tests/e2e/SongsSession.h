#pragma once
// The real songs binary under automation, driven one command at a time: each command's answer is
// read before the next one is chosen, so a test can watch a state change over real time (a
// download's progress, a fade) and wait on the wall clock between commands.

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
    // Sends one command and returns its answer. When the process ends, says something that is not
    // JSON, or takes longer than the limit, the answer is {"ok":false,"error":...} saying so.
    nlohmann::json Send(const nlohmann::json& command, int timeLimitSeconds = 60);
    // Asks it to quit and waits; its exit code, or -1 when it had to be killed (or was not running).
    int Quit();
    std::string StandardError() const;

private:
    bool ReadLine(std::string& line, int timeLimitSeconds);
    void Kill();

    pid_t pid = -1;
    int toSongs = -1;
    int fromSongs = -1;
    std::string pending;  // read past the last answer
    std::filesystem::path errors;
};
