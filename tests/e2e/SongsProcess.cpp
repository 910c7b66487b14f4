/*
 * Starts the songs binary through a shell, feeds it a whole script of commands from a file and
 * turns its output lines into JSON answers. Each object owns a randomly named temporary folder
 * that lasts across its runs. The free functions check answers, from a finished run or a live
 * session, and search a scene tree.
 */
#include "SongsProcess.h"

#include "SongsSession.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include <sys/wait.h>

namespace {
// Wraps text in single quotes so the shell takes it literally. A quote inside closes the string,
// adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}
}  // namespace

SongsProcess::SongsProcess() {
    std::random_device random;
    dataDir = std::filesystem::temp_directory_path() / ("songs-e2e-" + std::to_string(random()));
    std::filesystem::create_directories(dataDir);
}

SongsProcess::~SongsProcess() {
    std::error_code ignored;
    std::filesystem::remove_all(dataDir, ignored);
}

ProcessResult SongsProcess::Run(const std::vector<std::string>& args, const std::vector<std::string>& commands,
                                int timeLimitSeconds) const {
    // Every run overwrites these three files, so raw output has to be read before the next one.
    const auto input = dataDir / "commands.jsonl";
    const auto output = dataDir / "answers.jsonl";
    const auto errors = dataDir / "stderr.txt";
    {
        // The enclosing scope closes the stream, which flushes the commands before the shell opens
        // the file.
        std::ofstream out(input);
        for (const auto& command : commands) out << command << '\n';
    }
    // The test runs a fixed binary with fixed arguments it built itself; the shell only wires the
    // files and the time limit.
    std::string line = "timeout -s KILL " + std::to_string(timeLimitSeconds) + " " +
                       Quote(std::string(SONGS_BINARY_DIR) + "/src/songs");
    for (const auto& arg : args) line += " " + Quote(arg);
    line += " < " + Quote(input.string()) + " > " + Quote(output.string()) + " 2> " + Quote(errors.string());
    const int status = std::system(line.c_str());

    ProcessResult result;
    // A shell ended by a signal has no exit status and counts as -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream lines(ReadAll(output));
    // Parsing without exceptions turns a line that is not JSON into a discarded value, so the
    // answers keep one entry per line.
    for (std::string answer; std::getline(lines, answer);)
        result.answers.push_back(nlohmann::json::parse(answer, nullptr, false));
    result.standardError = ReadAll(errors);
    return result;
}

void ExpectAllOk(const ProcessResult& result, std::size_t count) {
    std::string answers;
    for (const auto& answer : result.answers) answers += answer.dump().substr(0, 300) + "\n";
    ASSERT_EQ(result.exitCode, 0) << answers << result.standardError.substr(0, 4000);
    ASSERT_EQ(result.answers.size(), count) << answers << result.standardError.substr(0, 4000);
    for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(result.answers[i]["ok"], true) << i << ": " << result.answers[i].dump();
}

nlohmann::json ExpectOk(SongsSession& session, const nlohmann::json& command) {
    nlohmann::json answer = session.Send(command);
    // An answer without "ok" counts as failed; the check does not stop the test, and the caller
    // still gets the answer.
    EXPECT_EQ(answer.value("ok", false), true) << command.dump() << " -> " << answer.dump() << "\n"
                                               << session.StandardError();
    return answer;
}

namespace {
const nlohmann::json* StateAmong(const nlohmann::json& objects, const std::string& kind) {
    for (const auto& object : objects) {
        for (const auto& component : object["components"])
            if (component["kind"] == kind) return &component;
        if (object.contains("children"))
            if (const nlohmann::json* found = StateAmong(object["children"], kind)) return found;
    }
    return nullptr;
}
}  // namespace

// The pointer leads into the tree passed in, so that tree must outlive it.
const nlohmann::json* ComponentState(const nlohmann::json& tree, const std::string& kind) {
    for (const auto& scene : tree["scenes"])
        if (const nlohmann::json* found = StateAmong(scene["objects"], kind)) return found;
    return nullptr;
}
