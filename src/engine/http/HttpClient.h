#pragma once
// The one HTTP client. Transfers run on a transfer thread that owns libcurl's multi handle and
// every curl handle alone (TransferThread), so downloads move at full speed between frames; files
// are written and hashed there too. Requests are shared objects of the main thread: Poll(), once
// per frame, applies what the transfer thread reported, so every state change a task or callback
// sees happens on the main thread. A frame-driven task waits for a request:
//     auto request = HttpClient::Instance().Get(url, {.maxBytes = 1 << 20});
//     co_await Until([&] { return request->IsDone(); });
// A request nobody holds any more (its waiting task was dropped) is aborted by the next Poll(); a
// resumable download keeps its bytes then, while Abort() removes them.

#include "engine/http/HttpRedirectPolicy.h"
#include "engine/http/HttpRequest.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Options of every kind of request; the last group applies to some kinds only.
struct HttpOptions {
    // Limit of the whole transfer; zero means none (downloads of large bundles take their time).
    std::chrono::milliseconds timeout{0};
    std::chrono::milliseconds connectTimeout{std::chrono::seconds(15)};
    // A transfer that receives no byte for this long is aborted ("stalled"); measured from the
    // start and from each byte received.
    std::chrono::milliseconds stallTime{std::chrono::seconds(30)};
    // Extra request headers ("Name", "value").
    std::vector<std::pair<std::string, std::string>> headers{};
    // None by default: a request follows a redirect only when its caller says which ones are safe.
    HttpRedirects redirects = HttpRedirects::None;

    // In-memory bodies (Get, Post): a longer body fails the request (checked against
    // Content-Length and while receiving).
    std::size_t maxBytes = 8u << 20;
    // Download: XXH3-128 of the expected file, 32 hex digits; empty when unknown. Computed while
    // the bytes arrive.
    std::string expectedXxh3{};
    // Download: flush the file to the disk before renaming it into place, so a power loss never
    // leaves a half-written file under the target's name.
    bool durable = true;
    // Download: an interrupted transfer (a time-out, a stall, a cut connection, a 408, 429 or 5xx
    // answer, the end of the process) keeps its temporary file, and the next download of the same
    // target asks only for the rest (a Range request; a 206 answer is appended, a 200 starts the
    // file over; a 416, another range, or a whole file that fails the hash asks once more for the
    // whole file). Only with an expected hash, which still covers the whole file: without
    // one a resumed file could join two versions unnoticed.
    bool resume = false;
};

class TransferThread;
struct TransferUpdate;

class HttpClient {
public:
    static HttpClient& Instance();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // POST of a raw body with its content type; the answer's body is kept in memory (size cap).
    std::shared_ptr<HttpRequest> Post(const std::string& url, std::string body, const std::string& contentType,
                                      HttpOptions options = {});
    // GET with the body in memory, at most options.maxBytes.
    std::shared_ptr<HttpRequest> Get(const std::string& url, HttpOptions options = {});
    // GET streamed to a temporary file beside `target` (AtomicFile), renamed to `target` only when
    // complete, as long as announced and matching the expected hash. A failure removes the
    // temporary file (unless options.resume keeps it); an existing `target` is replaced only by a
    // complete, verified file.
    std::shared_ptr<HttpRequest> Download(const std::string& url, const std::filesystem::path& target,
                                          HttpOptions options = {});
    // HEAD: status and response headers only.
    std::shared_ptr<HttpRequest> Head(const std::string& url, HttpOptions options = {});

    // Applies what the transfer thread reported (progress, headers, ends) and aborts the requests
    // nobody holds. Never waits. Called once per frame by the frame loop.
    void Poll();
    // For tools and tests: polls (waiting for the transfer thread's reports between polls) until
    // the request is done or `limit` has passed. True when it is done; a request still running is
    // left running.
    bool RunUntilDone(const std::shared_ptr<HttpRequest>& request, std::chrono::milliseconds limit);
    // Requests started and not yet ended.
    std::size_t ActiveCount() const { return active.size(); }

private:
    friend class HttpRequest;
    HttpClient();
    struct Prepared;
    Prepared MakeRequest(HttpMethod method, const std::string& url, const HttpOptions& options);
    std::shared_ptr<HttpRequest> Start(Prepared prepared);
    void Apply(TransferUpdate& update);
    void End(HttpRequest& request, std::string error, bool transient);
    // `keepResumable`: a resumable download keeps its bytes (see TransferThread::Abort).
    void Abort(HttpRequest& request, const std::string& why, bool keepResumable = false);

    std::unique_ptr<TransferThread> transfers;
    std::uint64_t lastTransferId = 0;
    // Running requests by transfer id (main thread only).
    std::map<std::uint64_t, std::shared_ptr<HttpRequest>> active;
};
