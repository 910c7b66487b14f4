#pragma once
// The transport side of one request: its curl handle, the response as it arrives and, for file
// downloads, the temporary file and the running hash. Made on the main thread by HttpClient, then
// owned by the transfer thread alone until it ends; the main thread learns about it only from the
// TransferUpdate values it produces.

#include "engine/http/HttpClient.h"
#include "engine/http/HttpRedirectPolicy.h"
#include "engine/storage/AtomicFile.h"

#include <curl/curl.h>
#include <xxhash.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// What the transfer thread tells the main thread about one transfer.
struct TransferUpdate {
    std::uint64_t id = 0;
    long statusCode = 0;
    std::int64_t downloadedBytes = 0;
    std::int64_t resumedBytes = 0;
    std::optional<HttpHeaders> headers;  // when a response's headers are complete
    bool done = false;
    // Of an ended transfer:
    std::string error;
    bool transient = false;
    std::string body;
    std::string bodyHash;
};

class HttpTransfer {
public:
    using Clock = std::chrono::steady_clock;

    HttpTransfer(std::uint64_t id, HttpMethod method, std::string url, const HttpOptions& options);
    ~HttpTransfer();
    HttpTransfer(const HttpTransfer&) = delete;
    HttpTransfer& operator=(const HttpTransfer&) = delete;

    // Makes it a file download into `target`.
    void DownloadTo(std::filesystem::path target, const HttpOptions& options);
    void SetPostBody(std::string body);

    // ---- transfer thread only ----
    // Before the first attempt: a resumed download opens the kept file, hashes its bytes and asks
    // for the rest. A failure ends the transfer at once.
    std::optional<TransferUpdate> Prepare();
    // curl reported the end of an attempt. Empty when the transfer starts over (a resumed download
    // whose answer cannot be appended, or whose whole file fails the hash): then the handle is to
    // be added again.
    std::optional<TransferUpdate> Finish(CURLcode code);
    // Silent for the stall time: ends it.
    std::optional<TransferUpdate> CheckStall(Clock::time_point now);
    // Progress worth telling (at most every few milliseconds).
    std::optional<TransferUpdate> Progress(Clock::time_point now);
    // Ended without a report: aborted by its owner (the temporary file goes) or the end of the
    // process (a resumable one is kept).
    void Abandon(bool keepResumable);

    CURL* Easy() const { return easy; }
    std::uint64_t Id() const { return id; }

private:
    static std::size_t HeaderCallback(char* data, std::size_t size, std::size_t count, void* context);
    static std::size_t WriteCallback(char* data, std::size_t size, std::size_t count, void* context);
    std::size_t OnHeader(std::string_view line);
    std::size_t OnBody(const char* data, std::size_t size);
    bool OnRedirect();
    bool OnFinalHeaders();
    std::string CurrentUrl() const;
    bool OpenFile();
    bool FlushBuffer();
    void StartOverWithoutRange();
    std::string Complete();
    TransferUpdate End(std::string error, bool transient);
    TransferUpdate Report();

    const std::uint64_t id;
    const HttpMethod method;
    const std::string url;
    const HttpRedirectPolicy redirects;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    char errorText[CURL_ERROR_SIZE] = {};
    std::string postBody;
    std::size_t maxBytes = 0;  // in-memory bodies only
    std::chrono::milliseconds stallTime{0};
    Clock::time_point lastActivity = Clock::now();
    Clock::time_point reportedAt{};
    std::int64_t reportedBytes = -1;

    // The response so far.
    long statusCode = 0;
    HttpHeaders headers;
    std::string location;  // the first Location header of the response
    bool headersToReport = false;
    std::string body;
    std::int64_t downloadedBytes = 0;

    // File downloads.
    bool toFile = false;
    bool durable = true;
    bool resume = false;
    std::filesystem::path target;
    std::string expectedHash;
    std::optional<AtomicFile> file;
    std::vector<char> buffer;
    XXH3_state_t* hash = nullptr;
    std::string bodyHash;
    std::int64_t resumedBytes = 0;  // asked to skip with a Range request
    bool startOver = false;         // the answer to the Range request cannot be appended
    bool startedOver = false;
    bool wrongBytes = false;        // the whole file's hash did not match

    // Set by a callback that stops the transfer, so it ends with this text rather than curl's
    // generic "write error".
    std::string failure;
    bool failureTransient = false;
};
