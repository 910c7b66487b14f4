/*
 * Launches a songs-devserver child on a port picked at run time and prepares what a client needs
 * to reach it. The constructor runs in a fixed order: check the sample folders, spawn with output
 * sent to files, poll that output for the bound port, then write that port into a private copy of
 * the resources. A failure on the way leaves `error` set and the port at 0, which callers see as
 * not running.
 */
#include "DevServerProcess.h"

#include <sqlite3.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
// A file that is missing or still empty reads as an empty string, so the start-up poll can call
// this before the server has written a line.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
}  // namespace

DevServerProcess::DevServerProcess(const fs::path& folder, std::vector<std::string> extra, const fs::path& served,
                                   const fs::path& packed) {
    const fs::path built = SONGS_BINARY_DIR;
    const fs::path publish = served.empty() ? built / "publish" : served;
    const fs::path builtIn = packed.empty() ? built / "resources-generated" : packed;
    if (!fs::is_directory(publish) || !fs::is_directory(builtIn)) {
        error = "no sample catalogue: build the sample_catalogue target first";
        return;
    }
    // The folder has to exist before the spawn, as the child's output files are opened inside it.
    fs::create_directories(folder);
    accounts = folder / "accounts.sqlite";
    const fs::path out = folder / "devserver.out";

    std::vector<std::string> args{(built / "tools" / "devserver" / "songs-devserver").string(),
                                  "--port", "0", "--root", publish.string(), "--accounts", accounts.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    // These pointers refer to the strings in `args`, which must stay unchanged until the spawn;
    // the null ends the list.
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (folder / "devserver.err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        // Back to -1, so that Stop() sends no signal.
        pid = -1;
        error = "could not start songs-devserver";
        return;
    }
    // The first line names the port it bound.
    const std::regex serving(R"(http://127\.0\.0\.1:(\d+)/)");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::smatch match;
    std::string text;
    while (std::chrono::steady_clock::now() < deadline) {
        text = ReadText(out);
        if (std::regex_search(text, match, serving)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (match.empty()) {
        error = "songs-devserver did not say where it serves: " + text + ReadText(folder / "devserver.err");
        Stop();
        return;
    }
    port = std::stoi(match[1].str());

    // The built-in resources, with every address of the development server moved to this port.
    resources = folder / "resources";
    fs::copy(builtIn, resources, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    const fs::path settings = resources / "AssetbundleSettings.json";
    const std::string moved = std::regex_replace(ReadText(settings), std::regex(R"(127\.0\.0\.1:9000)"),
                                                 "127.0.0.1:" + std::to_string(port));
    std::ofstream(settings, std::ios::binary | std::ios::trunc) << moved;
}

DevServerProcess::~DevServerProcess() { Stop(); }

std::vector<std::string> DevServerProcess::AppArgs(const std::filesystem::path& dataDir,
                                                  const std::vector<std::string>& modes) const {
    std::vector<std::string> args{"--automation", "--headless"};
    args.insert(args.end(), modes.begin(), modes.end());
    args.insert(args.end(), {"--data-dir", dataDir.string(), "--resources", resources.string(), "--server", Address(),
                             "--launch-message", "Launcher?demo"});
    return args;
}

// May be called repeatedly: the reset pid turns later calls, the destructor's included, into
// no-ops. Waiting reaps the child, so it has exited on return. Address() ends in ":0" from then
// on.
void DevServerProcess::Stop() {
    if (pid > 0) {
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
    }
    pid = -1;
    port = 0;
}

// Opens its own connection per call and waits up to two seconds for a lock the server may hold. An
// UPDATE takes effect in the single step and returns an empty string, as do a NULL column and a
// failed statement.
std::string DevServerProcess::Query(const std::string& sql) const {
    sqlite3* db = nullptr;
    std::string value;
    if (sqlite3_open(accounts.c_str(), &db) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 2000);
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
            if (sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0))
                value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return value;
}
