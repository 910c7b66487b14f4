/*
 * Runs one nginx child process on a loopback port. The constructor finds the program, then up to
 * three times picks a port, rewrites the deployed server block for it and passes the whole
 * configuration to Start, which writes the file, spawns nginx and polls until the port accepts a
 * connection. `port` stays 0 until a start has succeeded, and IsRunning goes by it alone; `pid` is
 * positive only while there is a child to signal and reap. A failed start leaves its reason in
 * `error`.
 */
#include "NginxProcess.h"

#include "support/TempFolder.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
// A port nothing listens on now: the kernel's choice for a socket bound to port 0.
int FreeLoopbackPort() {
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    if (probe < 0) return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    // The kernel picks the port during bind, so getsockname has to read it back. If either call
    // fails the result stays 0.
    if (bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(probe);
    return port;
}

// Only tests that a connection can be made: it is closed at once, with no request sent.
bool Accepts(int port) {
    const int client = socket(AF_INET, SOCK_STREAM, 0);
    if (client < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool connected = connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(client);
    return connected;
}

// The deployed server block with this run's port and folder; empty when the file no longer has
// the `listen` and `root` lines this replaces.
std::string ServerBlock(int port, const fs::path& publish) {
    const std::string deployed = ReadAll(fs::path(SONGS_SOURCE_DIR) / "deploy" / "nginx" / "songs.conf");
    const std::regex listen(R"(\n(\s*)listen\s+80;)"), root(R"(\n(\s*)root\s+[^;]+;)");
    if (!std::regex_search(deployed, listen) || !std::regex_search(deployed, root)) return {};
    std::string block = std::regex_replace(deployed, listen, "\n$1listen 127.0.0.1:" + std::to_string(port) + ";");
    return std::regex_replace(block, root, "\n$1root " + publish.string() + ";");
}
}  // namespace

// The first folder with an executable nginx wins. The sbin folders come first because an ordinary
// user's PATH often lacks them.
std::optional<fs::path> NginxProcess::Binary() {
    std::vector<fs::path> places{"/usr/sbin", "/usr/local/sbin"};
    if (const char* path = std::getenv("PATH")) {
        std::stringstream folders(path);
        for (std::string entry; std::getline(folders, entry, ':');)
            if (!entry.empty()) places.emplace_back(entry);
    }
    for (const fs::path& place : places)
        if (access((place / "nginx").c_str(), X_OK) == 0) return place / "nginx";
    return std::nullopt;
}

NginxProcess::NginxProcess(const fs::path& where, const fs::path& publish, const std::string& httpDirectives)
    : folder(where) {
    const auto binary = Binary();
    if (!binary) {
        error = "no nginx installed";
        return;
    }
    fs::create_directories(folder);
    const std::string f = folder.string();
    // A port found free can be taken before nginx binds it: a few tries.
    for (int attempt = 0; attempt < 3 && !IsRunning(); ++attempt) {
        const int candidate = FreeLoopbackPort();
        const std::string server = ServerBlock(candidate, publish);
        if (server.empty()) {
            error = "deploy/nginx/songs.conf has no `listen 80;` or `root` line to point at this test";
            return;
        }
        // The order of the log_format fields is what ReadAccessLog in NginxServingTest.cpp parses:
        // change both together.
        const std::string configuration =
            "worker_processes 1;\n"
            "pid " + f + "/nginx.pid;\n"
            "error_log " + f + "/error.log info;\n"
            "events { worker_connections 64; }\n"
            "http {\n"
            "    log_format songs '$request_method $uri $status $http_range $body_bytes_sent';\n"
            "    access_log " + f + "/access.log songs;\n"
            "    client_body_temp_path " + f + "/client-body;\n"
            "    proxy_temp_path " + f + "/proxy;\n"
            "    fastcgi_temp_path " + f + "/fastcgi;\n"
            "    uwsgi_temp_path " + f + "/uwsgi;\n"
            "    scgi_temp_path " + f + "/scgi;\n" +
            httpDirectives + "\n" + server + "\n}\n";
        if (Start(*binary, configuration, candidate)) port = candidate;
    }
}

bool NginxProcess::Start(const fs::path& binary, const std::string& configuration, int candidate) {
    const fs::path conf = folder / "nginx.conf";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // nginx reads it.
    std::ofstream(conf, std::ios::binary | std::ios::trunc) << configuration;
    // With "daemon off" the spawned process stays the master; otherwise it would exit and the loop
    // below would take that for a failed start.
    std::vector<std::string> args{binary.string(), "-p", folder.string() + "/", "-c", conf.string(),
                                  "-e", (folder / "error.log").string(), "-g", "daemon off;"};
    std::vector<char*> argv;
    // argv points into the strings of `args`, which must stay unchanged until the spawn.
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        pid = -1;
        error = "could not start " + binary.string();
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // The child is reaped here, so `pid` must be cleared: Stop would otherwise signal a number
        // the system may have reused.
        if (waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            error = "nginx stopped at its start: " + ErrorLog();
            return false;
        }
        if (Accepts(candidate)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    error = "nginx did not listen within 10 s: " + ErrorLog();
    Stop();
    return false;
}

NginxProcess::~NginxProcess() { Stop(); }

std::string NginxProcess::ErrorLog() const { return ReadAll(folder / "error.log"); }

// Can be called again, as the destructor does after an explicit Stop. The guard matters because
// kill with -1 would signal every process this user may signal. The blocking waitpid means the
// master has exited on return.
void NginxProcess::Stop() {
    if (pid > 0) {
        kill(pid, SIGTERM);  // the master ends its worker, mid-transfer too
        int status = 0;
        waitpid(pid, &status, 0);
    }
    pid = -1;
    port = 0;
}
