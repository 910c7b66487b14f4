#pragma once
// One HTTP transfer, shared between the code that waits for it and the client that drives it.
// Every field is written by HttpClient::Poll on the main thread and read there too; a frame-driven
// task waits with Until([&] { return request->IsDone(); }).

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class HttpClient;
struct HttpTransfer;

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
    std::optional<std::int64_t> ContentLength() const;
    // Body bytes received so far.
    std::int64_t DownloadedBytes() const { return downloadedBytes; }
    // 0..1 while the length is known; 0 while it is not; 1 after a success.
    float Progress() const;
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
    friend struct HttpTransfer;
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
    std::string bodyHash;
    // Owned by the client while running; released when the request ends.
    std::unique_ptr<HttpTransfer> transfer;
};
