#pragma once
// A cpp-httplib server that a few slow clients cannot stop: every connection gets a worker of its
// own (up to a cap), and a client that has not sent its request line and headers within the header
// deadline is disconnected. The library's own loop gives a connection a fixed pool thread for as
// long as each read arrives within its read time-out, so clients sending one header line every
// few seconds would hold every thread.
// Nor can a large body fill its memory: set_payload_max_length caps every body as it arrives,
// chunked or running to the end of the connection too (the library caps a declared length only);
// such a body is answered 400 and its connection closed. A handler that answers without reading
// the body sets "Connection: close" (CloseAfter), so the rest is not read as the next request.

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstddef>

class GuardedHttpServer : public httplib::Server {
public:
    static constexpr std::size_t MaxConnections = 256;

    GuardedHttpServer();
    // Call before listening.
    void SetHeaderDeadline(std::chrono::milliseconds deadline) { headerDeadline = deadline; }

private:
    // The connection bytes a request's body may take: the payload cap with room for chunk framing.
    std::size_t BodyBudget() const;
    bool process_and_close_socket(socket_t sock) override;
    // Waits for the next request on a kept-alive connection; false when it stays idle too long or
    // the server stops.
    bool WaitForRequest(socket_t sock) const;

    std::atomic<std::chrono::milliseconds> headerDeadline{std::chrono::seconds(10)};
};
