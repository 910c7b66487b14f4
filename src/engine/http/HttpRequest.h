#pragma once
// One HTTP request, shared between the code that waits for it and the client. Every field is
// written by HttpClient::Poll on the main thread (from what the transfer thread reported) and read
// there too; a frame-driven task waits with Until([&] { return request->IsDone(); }).

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class HttpClient;

enum class HttpMethod { Get, Post, Head };

// Response headers by lower-case name; a repeated header keeps its last value.
using HttpHeaders = std::map<std::string, std::string>;

class HttpRequest {
public:
    ~HttpRequest();
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    bool IsDone() const { return done; }
    // Done without any failure: transport, HTTP status, size cap, hash, or file write.
    bool Succeeded() const { return done && error.empty(); }
    // The HTTP status of the response; 0 while none has arrived.
    long StatusCode() const { return statusCode; }
    // Why the request failed; empty while running and after a success.
    const std::string& Error() const { return error; }
    // The body of an in-memory request (empty for file downloads and HEAD).
    const std::string& Body() const { return body; }
    const HttpHeaders& ResponseHeaders() const { return headers; }
    std::optional<std::string> Header(const std::string& name) const;
    // "Content-Length" as a decimal 64-bit number; none when missing or not a number.
    std::optional<std::int64_t> ContentLength() const { return ParseLength(headers); }
    static std::optional<std::int64_t> ParseLength(const HttpHeaders& headers);
    // Body bytes received so far by this request.
    std::int64_t DownloadedBytes() const { return downloadedBytes; }
    // A resumed download: the bytes an earlier, interrupted attempt had kept, which this request
    // asked the server to skip (the file holds them before the DownloadedBytes).
    std::int64_t ResumedBytes() const { return resumedBytes; }
    // 0..1 of the whole file while the length is known; 0 while it is not; 1 after a success.
    float Progress() const;
    // A failure that may pass when the request is tried again: a time-out, a stall, a cut or reset
    // connection, or the HTTP status 408, 429 or 5xx.
    bool FailedTransiently() const { return done && !error.empty() && transient; }
    // Stops the transfer at once; the request ends failed with the error "aborted" and a file
    // download leaves no file. Does nothing once the request is done.
    void Abort();

    HttpMethod Method() const { return method; }
    const std::string& Url() const { return url; }
    // The target of a file download (empty otherwise).
    const std::filesystem::path& TargetPath() const { return targetPath; }
    // XXH3-128 (32 lower-case hex digits) of the bytes written, after a successful file download.
    const std::string& BodyHash() const { return bodyHash; }

private:
    friend class HttpClient;
    HttpRequest() = default;

    HttpMethod method = HttpMethod::Get;
    std::string url;
    std::filesystem::path targetPath;
    bool done = false;
    long statusCode = 0;
    std::string error;
    std::string body;
    HttpHeaders headers;
    std::int64_t downloadedBytes = 0;
    std::int64_t resumedBytes = 0;
    bool transient = false;
    std::string bodyHash;
    // Names the transfer on the transfer thread; 0 once the request has ended (or never started).
    std::uint64_t transferId = 0;
};
