#pragma once
// A cpp-httplib server on 127.0.0.1 and a free port, serving on its own thread for one test.

#include <httplib.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

class TestServer {
public:
    explicit TestServer(std::unique_ptr<httplib::Server> serverToRun = std::make_unique<httplib::Server>())
        : server(std::move(serverToRun)) {
        // One request per connection, so stopping never waits for an idle keep-alive connection.
        server->set_keep_alive_max_count(1);
    }
    ~TestServer() { Stop(); }

    httplib::Server& Http() { return *server; }

    // Binds and starts serving; call after the routes are set.
    void Start() {
        port = server->bind_to_any_port("127.0.0.1");
        // The socket listens from the bind on; connections wait in its backlog until the loop runs.
        thread = std::thread([this] { server->listen_after_bind(); });
        // cpp-httplib's stop() does nothing until the loop runs, and a join would then wait for ever.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!server->is_running() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void Stop() {
        if (thread.joinable()) {
            server->stop();
            thread.join();
        }
    }
    std::string Url(const std::string& path, const std::string& scheme = "http") const {
        return scheme + "://127.0.0.1:" + std::to_string(port) + path;
    }

private:
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int port = 0;
};
