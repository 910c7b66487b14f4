#pragma once
// The one HTTP client: libcurl's multi interface, driven by Poll() once per frame on the main
// thread. No threads of its own; every callback runs inside Poll(). Requests are shared objects a
// frame-driven task waits for:
//     auto request = HttpClient::Instance().Get(url, {.maxBytes = 1 << 20});
//     co_await Until([&] { return request->IsDone(); });
// A request nobody holds any more (its waiting task was dropped) is aborted by the next Poll().

#include "engine/http/HttpRequest.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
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
    // start and from each byte received, checked by every Poll().
    std::chrono::milliseconds stallTime{std::chrono::seconds(30)};
    // Extra request headers ("Name", "value").
    std::vector<std::pair<std::string, std::string>> headers{};

    // In-memory bodies (Get, Post): a longer body fails the request (checked against
    // Content-Length and while receiving).
    std::size_t maxBytes = 8u << 20;
    // Download: XXH3-128 of the expected file, 32 hex digits; empty when unknown. Computed while
    // the bytes arrive.
    std::string expectedXxh3{};
    // Download: flush the file to the disk before renaming it into place, so a power loss never
    // leaves a half-written file under the target's name.
    bool durable = true;
};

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
    // GET streamed to a temporary file beside `target` ("<name>.tmp-XXXXXX"), renamed to `target`
    // only when complete, as long as announced and matching the expected hash. Any failure removes
    // the temporary file; an existing `target` is replaced only by a complete, verified file.
    std::shared_ptr<HttpRequest> Download(const std::string& url, const std::filesystem::path& target,
                                          HttpOptions options = {});
    // HEAD: status and response headers only.
    std::shared_ptr<HttpRequest> Head(const std::string& url, HttpOptions options = {});

    // Moves every transfer on as far as the sockets allow without waiting, and ends the finished
    // ones. Called once per frame by the frame loop.
    void Poll();
    // For tools and tests: polls (sleeping in the sockets' wait between polls) until the request is
    // done or `limit` has passed. True when it is done; a request still running is left running.
    bool RunUntilDone(const std::shared_ptr<HttpRequest>& request, std::chrono::milliseconds limit);
    // Requests started and not yet ended.
    std::size_t ActiveCount() const { return active.size(); }

private:
    friend class HttpRequest;
    HttpClient();
    static std::shared_ptr<HttpRequest> MakeRequest(HttpMethod method, const std::string& url,
                                                    const HttpOptions& options);
    std::shared_ptr<HttpRequest> Start(std::shared_ptr<HttpRequest> request);
    void Finish(HttpRequest& request, int curlCode);
    void End(HttpRequest& request, std::string error);
    void Abort(HttpRequest& request, const std::string& why);

    void* multi = nullptr;  // CURLM*, kept out of this header
    std::vector<std::shared_ptr<HttpRequest>> active;
};
