#pragma once
// The real songs-devserver on a free port of 127.0.0.1, serving the sample publish folder (or another)
// from an accounts file of its own, with a copy of the built-in resources whose bundle and master-data
// addresses point at it.

#include <filesystem>
#include <string>
#include <vector>

#include <sys/types.h>

class DevServerProcess {
public:
    // Starts the server; `extra` are further options (--upgrade-required); `publish` is the folder it
    // serves and `builtIn` the resources packed with it, the sample catalogue's when none is given.
    explicit DevServerProcess(const std::filesystem::path& folder, std::vector<std::string> extra = {},
                              const std::filesystem::path& publish = {}, const std::filesystem::path& builtIn = {});
    ~DevServerProcess();

    bool IsRunning() const { return port > 0; }
    const std::string& StartError() const { return error; }
    std::string Address() const { return "http://127.0.0.1:" + std::to_string(port); }
    const std::filesystem::path& Resources() const { return resources; }
    const std::filesystem::path& Accounts() const { return accounts; }
    void Stop();

    // A headless automation run of songs against this server, started by the launcher for the demo
    // account, its data in `dataDir`; `modes` are further options (--fixed-step, --wall-clock).
    std::vector<std::string> AppArgs(const std::filesystem::path& dataDir, const std::vector<std::string>& modes = {}) const;

    // One SQL statement on the accounts file; the first column of the first row, empty if none.
    std::string Query(const std::string& sql) const;

private:
    pid_t pid = -1;
    int port = 0;
    std::string error;
    std::filesystem::path resources, accounts;
};
