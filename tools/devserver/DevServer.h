#pragma once
// The development family server: serves a publish folder over plain HTTP on the loopback address
// only. Files are streamed from disk, so a large bundle is never held in memory whole. Slow
// clients cannot starve the others (see GuardedHttpServer).
// Protocol endpoints (POST) are added by RegisterProtocolRoutes; they do not clash with the file
// routes, which answer GET and HEAD only.

#include "engine/core/Result.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string_view>

namespace httplib {
class Server;
}
class GuardedHttpServer;
class DevProtocol;

class DevServer {
public:
    static constexpr const char* Host = "127.0.0.1";
    static constexpr int DefaultPort = 9000;

    DevServer();
    ~DevServer();
    DevServer(const DevServer&) = delete;
    DevServer& operator=(const DevServer&) = delete;

    // GET and HEAD of every regular file under `root` (symbolic links only when their target is
    // inside too); 404 for anything else, including every path that would leave the folder.
    Status RegisterFileRoutes(const std::filesystem::path& root);
    // Serves each file at most this many bytes a second (0, the default: as fast as the client
    // reads), so that a download's progress can be watched on the loopback; a range is paced
    // from its own first byte. Call before RegisterFileRoutes.
    void SetFileRate(std::size_t bytesPerSecond) { fileRate = bytesPerSecond; }
    // The protocol endpoints, answered by `protocol` (which must outlive the serving).
    void RegisterProtocolRoutes(DevProtocol& protocol);

    // How long a client may take to send a request's line and headers; a connection that has not
    // finished them by then is closed (10 s unless set). Call before Run.
    void SetHeaderDeadline(std::chrono::milliseconds deadline);

    // Binds to 127.0.0.1:port (0 picks a free port) and returns the port bound.
    Result<int> Bind(int port);
    // Serves until Stop() (which may come at any time, also before Run starts); call after Bind.
    void Run();
    void Stop();

    // Which file a request path names, or a failure for anything that is not a regular file
    // inside the root. `requestPath` is the decoded path of the request ("/a/b.bundle").
    static Result<std::filesystem::path> Resolve(const std::filesystem::path& canonicalRoot,
                                                 std::string_view requestPath);

    httplib::Server& Http();

private:
    // Sleeps until `due`; false when the server stops first.
    bool WaitUntil(std::chrono::steady_clock::time_point due) const;

    std::unique_ptr<GuardedHttpServer> server;
    std::atomic<bool> running{false};  // Run is between its start and its end
    std::atomic<bool> stopped{false};
    std::size_t fileRate = 0;
};
