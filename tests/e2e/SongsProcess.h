#pragma once
// Runs the real songs binary under automation with a script of commands and collects its answers.

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

struct ProcessResult {
    int exitCode = -1;
    std::vector<nlohmann::json> answers;
    std::string standardError;
};

class SongsProcess {
public:
    SongsProcess();
    ~SongsProcess();

    const std::filesystem::path& DataDir() const { return dataDir; }

    // Runs `songs <args>` with the commands on standard input (one JSON text per line); gives up
    // after the time limit (the process is killed and the result says so).
    ProcessResult Run(const std::vector<std::string>& args, const std::vector<std::string>& commands,
                      int timeLimitSeconds = 60) const;

private:
    std::filesystem::path dataDir;
};

// Every answer of a finished run was ok and there were `count` of them; when not, the answers and
// the run's standard error are printed.
void ExpectAllOk(const ProcessResult& result, std::size_t count);
class SongsSession;
// Sends one command; a failed answer fails the test, with the command, the answer and the run's
// standard error.
nlohmann::json ExpectOk(SongsSession& session, const nlohmann::json& command);
// The state of the first component of that kind in a "tree" answer, depth first; null when none.
const nlohmann::json* ComponentState(const nlohmann::json& tree, const std::string& kind);
