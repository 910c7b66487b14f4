#include "devserver/GuardedHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <functional>
#include <limits>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

// Waits until the socket is ready for `events`, at most until `deadline`.
bool WaitFor(socket_t sock, short events, Clock::time_point deadline) {
    // The time left is worked out again on every pass, so a signal that interrupts poll does not
    // lengthen the wait. Less than a whole millisecond left counts as expired.
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd ready{sock, events, 0};
        int result = ::poll(&ready, 1, static_cast<int>(left));
        // An error or hang-up also makes poll return above zero; the recv or send that follows
        // then reports it.
        if (result > 0) return true;
        if (result == 0 || errno != EINTR) return false;
    }
}

void AddressOf(socket_t sock, bool peer, std::string& ip, int& port) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    int result = peer ? ::getpeername(sock, reinterpret_cast<sockaddr*>(&address), &length)
                      : ::getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length);
    // On failure or for an address that is not IPv4, ip and port keep the values the caller passed
    // in.
    if (result != 0 || address.ss_family != AF_INET) return;
    const auto& inet = reinterpret_cast<const sockaddr_in&>(address);
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &inet.sin_addr, text, sizeof text);
    ip = text;
    port = ntohs(inet.sin_port);
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

// One request's stream. Until the blank line that ends the headers has arrived, every read must
// finish before the header deadline; after it, each read has the usual read time-out, and the body
// may take at most `bodyBudget` bytes of the connection (the library caps only a declared length;
// a chunked body or one that runs to the end would otherwise be read whole into memory).
class DeadlineStream : public httplib::Stream {
public:
    DeadlineStream(socket_t socketToUse, Clock::time_point headersDue, std::chrono::microseconds readTime,
                   std::chrono::microseconds writeTime, std::size_t bodyBudget)
        : sock(socketToUse), headersDue(headersDue), readTime(readTime), writeTime(writeTime), bodyBudget(bodyBudget) {}

    bool is_readable() const override { return WaitFor(sock, POLLIN, ReadDeadline()); }
    bool is_writable() const override { return WaitFor(sock, POLLOUT, Clock::now() + writeTime); }

    ssize_t read(char* ptr, size_t size) override {
        if (overBudget || !is_readable()) return -1;
        ssize_t got;
        do {
            got = ::recv(sock, ptr, size, 0);
        } while (got < 0 && errno == EINTR);
        if (got <= 0) return got;
        std::string_view bytes(ptr, static_cast<std::size_t>(got));
        std::size_t headerBytes = headersDone ? 0 : NoteHeaderBytes(bytes);
        bodyBytes += bytes.size() - headerBytes;
        if (bodyBytes > bodyBudget) {
            overBudget = true;  // the library then answers 400 and the connection ends
            return -1;
        }
        return got;
    }
    ssize_t write(const char* ptr, size_t size) override {
        if (!is_writable()) return -1;
        ssize_t sent;
        do {
            sent = ::send(sock, ptr, size, MSG_NOSIGNAL);
        } while (sent < 0 && errno == EINTR);
        if (sent > 0 && !answerHeadDone) NoteAnswerHead(std::string_view(ptr, static_cast<std::size_t>(sent)));
        return sent;
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override { AddressOf(sock, true, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { AddressOf(sock, false, ip, port); }
    socket_t socket() const override { return sock; }

    // The connection cannot carry another request: the body went over its budget, or the answer
    // said "Connection: close" (a handler that refused a body without reading it).
    bool MustClose() const { return overBudget || answerCloses; }

private:
    Clock::time_point ReadDeadline() const {
        auto normal = Clock::now() + readTime;
        return headersDone ? normal : std::min(normal, headersDue);
    }
    // Looks for "\r\n\r\n" across reads; returns how many of `bytes` belong to the headers.
    std::size_t NoteHeaderBytes(std::string_view bytes) {
        static constexpr std::string_view End = "\r\n\r\n";
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            char c = bytes[i];
            matched = c == End[matched] ? matched + 1 : (c == '\r' ? 1 : 0);
            if (matched == End.size()) {
                headersDone = true;
                return i + 1;
            }
        }
        return bytes.size();
    }
    // Reads the answer's header lines as they are sent, for a "Connection: close".
    void NoteAnswerHead(std::string_view bytes) {
        for (char c : bytes) {
            if (c != '\n') {
                if (answerLine.size() < 64) answerLine += c;
                continue;
            }
            if (answerLine == "\r") {
                answerHeadDone = true;
                return;
            }
            if (StartsWithNoCase(answerLine, "Connection: close\r")) answerCloses = true;
            answerLine.clear();
        }
    }

    socket_t sock;
    Clock::time_point headersDue;
    std::chrono::microseconds readTime, writeTime;
    std::size_t bodyBudget;
    bool headersDone = false;
    std::size_t matched = 0;
    std::size_t bodyBytes = 0;
    bool overBudget = false;
    bool answerHeadDone = false;
    bool answerCloses = false;
    std::string answerLine;
};

// Ends a connection whose client may still be sending (the rest of a refused body) without losing
// the answer: closing a socket with unread bytes resets the connection, and a reset can make the
// client drop the answer before reading it. So the server stops sending, and reads and drops what
// still arrives, for a short while.
void CloseLingering(socket_t sock) {
    ::shutdown(sock, SHUT_WR);
    const auto until = Clock::now() + std::chrono::seconds(1);
    char sink[16384];
    while (WaitFor(sock, POLLIN, until) && ::recv(sock, sink, sizeof sink, 0) > 0) {
    }
    ::close(sock);
}

// A worker per connection, started when the idle ones are all spoken for, up to a cap; beyond it
// connections wait for a free worker.
class ConnectionWorkers : public httplib::TaskQueue {
public:
    explicit ConnectionWorkers(std::size_t maxWorkers) : cap(maxWorkers) {}

    void enqueue(std::function<void()> job) override {
        std::lock_guard lock(mutex);
        jobs.push_back(std::move(job));
        // An idle worker stays counted until it wakes, and each waiting job will take one of them:
        // a burst that comes before they wake needs new workers, or it queues behind a slow client.
        if (jobs.size() > idle && workers.size() < cap) workers.emplace_back([this] { Work(); });
        else ready.notify_one();
    }
    void shutdown() override {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        ready.notify_all();
        for (auto& worker : workers) worker.join();
    }

private:
    // The mutex is held throughout except while a job runs, so idle and jobs change together and
    // other workers can go on meanwhile.
    void Work() {
        std::unique_lock lock(mutex);
        for (;;) {
            ++idle;
            ready.wait(lock, [this] { return stopping || !jobs.empty(); });
            --idle;
            // The wait ended with an empty queue, so stopping is set. While jobs remain a worker
            // goes on taking them, and shutdown returns only after the queue is drained.
            if (jobs.empty()) return;
            auto job = std::move(jobs.front());
            jobs.pop_front();
            lock.unlock();
            job();
            lock.lock();
        }
    }

    const std::size_t cap;
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<std::function<void()>> jobs;
    std::vector<std::thread> workers;
    std::size_t idle = 0;
    bool stopping = false;
};
}  // namespace

GuardedHttpServer::GuardedHttpServer() {
    // httplib calls this when it starts to listen and owns the queue it gets.
    new_task_queue = [] { return new ConnectionWorkers(MaxConnections); };
}

bool GuardedHttpServer::WaitForRequest(socket_t sock) const {
    // In slices, so that stopping the server does not wait for idle connections.
    auto until = Clock::now() + std::chrono::seconds(keep_alive_timeout_sec_);
    // httplib's stop invalidates the listening socket; with 100 ms slices an idle connection
    // notices that within about a tenth of a second.
    while (svr_sock_ != INVALID_SOCKET) {
        auto slice = std::min(until, Clock::now() + std::chrono::milliseconds(100));
        if (WaitFor(sock, POLLIN, slice)) return true;
        if (Clock::now() >= until) return false;
    }
    return false;
}

std::size_t GuardedHttpServer::BodyBudget() const {
    // Room for chunk framing around a body of the largest length the server takes.
    constexpr std::size_t framing = 64u << 10;
    const std::size_t most = payload_max_length_;
    return most > (std::numeric_limits<std::size_t>::max() - framing) / 2 ? std::numeric_limits<std::size_t>::max()
                                                                           : most * 2 + framing;
}

bool GuardedHttpServer::process_and_close_socket(socket_t sock) {
    bool served = true;
    bool answerEndsIt = false;
    for (std::size_t left = keep_alive_max_count_; left > 0 && served && !answerEndsIt && WaitForRequest(sock); --left) {
        DeadlineStream stream(sock, Clock::now() + headerDeadline.load(),
                              std::chrono::seconds(read_timeout_sec_) + std::chrono::microseconds(read_timeout_usec_),
                              std::chrono::seconds(write_timeout_sec_) + std::chrono::microseconds(write_timeout_usec_),
                              BodyBudget());
        bool closed = false;
        const bool last = left == 1 || svr_sock_ == INVALID_SOCKET;
        served = process_request(stream, last, closed, nullptr) && !closed;
        answerEndsIt = stream.MustClose();
    }
    if (answerEndsIt) {
        CloseLingering(sock);
    } else {
        ::shutdown(sock, SHUT_RDWR);
        ::close(sock);
    }
    return served;
}
