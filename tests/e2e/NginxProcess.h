#pragma once
// nginx on a free port of 127.0.0.1, serving a publish folder with the repository's
// deploy/nginx/songs.conf. Everything it writes (its configuration, logs, pid and temporary files)
// stays in the given folder; it runs in the foreground as a child of the test, no daemon.

#include <filesystem>
#include <optional>
#include <string>

#include <sys/types.h>

class NginxProcess {
public:
    // The nginx program, if one is installed.
    static std::optional<std::filesystem::path> Binary();

    // `httpDirectives` go into the http block before the server (a test's rate limit).
    NginxProcess(const std::filesystem::path& folder, const std::filesystem::path& publish,
                 const std::string& httpDirectives = {});
    ~NginxProcess();
    NginxProcess(const NginxProcess&) = delete;
    NginxProcess& operator=(const NginxProcess&) = delete;

    bool IsRunning() const { return port > 0; }
    const std::string& StartError() const { return error; }
    int Port() const { return port; }
    std::string Address() const { return "http://127.0.0.1:" + std::to_string(port); }
    // One line a request: method, path, status, the Range asked for ("-" for none), bytes sent.
    std::filesystem::path AccessLog() const { return folder / "access.log"; }
    std::string ErrorLog() const;
    void Stop();

private:
    bool Start(const std::filesystem::path& binary, const std::string& configuration, int candidatePort);

    std::filesystem::path folder;
    pid_t pid = -1;
    int port = 0;
    std::string error;
};
