#include "engine/http/HttpClient.h"

#include "engine/core/Engine.h"
#include "engine/core/AppIdentity.h"
#include "engine/core/Log.h"
#include "engine/platform/FileSystem.h"

#include <curl/curl.h>
#include <fmt/format.h>
#include <xxhash.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <span>
#include <system_error>

namespace {
// Large reads keep the number of callbacks (and write calls) per megabyte low.
constexpr long ReceiveBufferBytes = CURL_MAX_READ_SIZE;
constexpr std::size_t FileBufferBytes = 1u << 20;

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string Trim(std::string_view text) {
    auto isSpace = [](unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && isSpace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && isSpace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return std::string(text);
}

std::string HexOf(const XXH128_hash_t& hash) {
    XXH128_canonical_t canonical;
    XXH128_canonicalFromHash(&canonical, hash);
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char byte : canonical.digest) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

const char* MethodName(HttpMethod method) {
    switch (method) {
        case HttpMethod::Get: return "GET";
        case HttpMethod::Post: return "POST";
        case HttpMethod::Head: return "HEAD";
    }
    return "?";
}
}  // namespace

// The transport side of a running request: the curl handle and, for file downloads, the
// temporary file and the running hash. Owned by its HttpRequest until the request ends.
struct HttpTransfer {
    HttpRequest* request = nullptr;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    char errorText[CURL_ERROR_SIZE] = {};
    std::string postBody;
    std::size_t maxBytes = 0;  // in-memory bodies only
    std::chrono::milliseconds stallTime{0};
    std::chrono::milliseconds timeout{0};
    // When the last byte (of headers or body) arrived, or the start.
    std::chrono::steady_clock::time_point lastActivity = std::chrono::steady_clock::now();

    bool toFile = false;
    bool durable = true;
    std::string expectedHash;
    std::optional<FileSystem::File> file;
    std::vector<char> buffer;
    XXH3_state_t* hash = nullptr;

    // Set by a callback that stops the transfer, so the request ends with this text rather than
    // curl's generic "write error".
    std::string failure;

    ~HttpTransfer() {
        if (easy) curl_easy_cleanup(easy);
        if (headerList) curl_slist_free_all(headerList);
        if (hash) XXH3_freeState(hash);
        DropFile();
    }

    void DropFile() {
        if (!file) return;
        std::filesystem::path path = file->Path();
        (void)file->Close();
        file.reset();
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }

    bool FlushBuffer() {
        if (buffer.empty()) return true;
        Status written = file->Write(std::as_bytes(std::span(buffer.data(), buffer.size())));
        buffer.clear();
        if (!written) {
            failure = written.Error();
            return false;
        }
        return true;
    }

    bool OpenFile() {
        auto created = FileSystem::File::CreateTemporaryBeside(request->targetPath);
        if (!created) {
            failure = created.Error();
            return false;
        }
        file.emplace(std::move(created.Value()));
        buffer.reserve(FileBufferBytes);
        return true;
    }

    std::size_t OnHeader(const char* data, std::size_t size) {
        lastActivity = std::chrono::steady_clock::now();
        std::string_view line(data, size);
        if (line.starts_with("HTTP/")) {
            // A new response (after a redirect or a 100 Continue): its headers replace the last.
            request->headers.clear();
            return size;
        }
        auto colon = line.find(':');
        if (colon != std::string_view::npos) {
            request->headers[Lower(std::string(line.substr(0, colon)))] = Trim(line.substr(colon + 1));
            return size;
        }
        if (Trim(line).empty()) {
            long status = 0;
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
            request->statusCode = status;
            if (maxBytes > 0 && status < 300) {
                auto length = request->ContentLength();
                if (length && static_cast<std::uint64_t>(*length) > maxBytes) {
                    failure = "response of " + std::to_string(*length) + " bytes is larger than the limit of " +
                              std::to_string(maxBytes) + " bytes";
                    return 0;
                }
            }
        }
        return size;
    }

    std::size_t OnBody(const char* data, std::size_t size) {
        lastActivity = std::chrono::steady_clock::now();
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        request->statusCode = status;
        request->downloadedBytes += static_cast<std::int64_t>(size);
        if (toFile) {
            // An error page is never written under a bundle's name.
            if (status >= 400) {
                failure = "HTTP status " + std::to_string(status);
                return 0;
            }
            if (!file && !OpenFile()) return 0;
            XXH3_128bits_update(hash, data, size);
            if (buffer.size() + size > FileBufferBytes && !FlushBuffer()) return 0;
            if (size >= FileBufferBytes) {
                Status written = file->Write(std::as_bytes(std::span(data, size)));
                if (!written) {
                    failure = written.Error();
                    return 0;
                }
            } else {
                buffer.insert(buffer.end(), data, data + size);
            }
            return size;
        }
        if (request->body.size() + size > maxBytes) {
            failure = "response body is larger than the limit of " + std::to_string(maxBytes) + " bytes";
            return 0;
        }
        request->body.append(data, size);
        return size;
    }

    // Completes a successful file download: everything written, the hash checked, the file in place.
    std::string Complete() {
        if (!file && !OpenFile()) return failure;
        if (!FlushBuffer()) return failure;
        request->bodyHash = HexOf(XXH3_128bits_digest(hash));
        if (!expectedHash.empty() && Lower(expectedHash) != request->bodyHash)
            return "hash mismatch for " + request->url + ": expected " + Lower(expectedHash) + ", received " +
                   request->bodyHash;
        if (durable) {
            if (Status synced = file->Sync(); !synced) return synced.Error();
        }
        std::filesystem::path temporary = file->Path();
        if (Status closed = file->Close(); !closed) return closed.Error();
        Status placed = durable ? FileSystem::ReplaceDurably(temporary, request->targetPath)
                                : FileSystem::Rename(temporary, request->targetPath);
        if (!placed) return placed.Error();
        file.reset();
        return {};
    }
};

namespace {
std::size_t HeaderCallback(char* data, std::size_t size, std::size_t count, void* context) {
    return static_cast<HttpTransfer*>(context)->OnHeader(data, size * count);
}

std::size_t WriteCallback(char* data, std::size_t size, std::size_t count, void* context) {
    return static_cast<HttpTransfer*>(context)->OnBody(data, size * count);
}
}  // namespace

HttpRequest::~HttpRequest() = default;

HttpClient& HttpClient::Instance() {
    static HttpClient client;
    return client;
}

HttpClient::HttpClient() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    multi = curl_multi_init();
    // Transfers move on once per frame, before the tasks that wait for them run. Tools without a
    // frame loop wait with RunUntilDone instead.
    Engine::AddHook(FramePhase::Input, [this] { Poll(); });
}

HttpClient::~HttpClient() {
    for (auto& request : active) {
        if (request->transfer && request->transfer->easy)
            curl_multi_remove_handle(static_cast<CURLM*>(multi), request->transfer->easy);
        request->transfer.reset();
    }
    active.clear();
    curl_multi_cleanup(static_cast<CURLM*>(multi));
    curl_global_cleanup();
}

std::shared_ptr<HttpRequest> HttpClient::Post(const std::string& url, std::string body, const std::string& contentType,
                                              HttpOptions options) {
    options.headers.emplace_back("Content-Type", contentType);
    // Without this curl waits for a "100 Continue" before sending larger bodies.
    options.headers.emplace_back("Expect", "");
    auto request = MakeRequest(HttpMethod::Post, url, options);
    HttpTransfer& transfer = *request->transfer;
    transfer.maxBytes = options.maxBytes;
    transfer.postBody = std::move(body);
    curl_easy_setopt(transfer.easy, CURLOPT_POSTFIELDS, transfer.postBody.data());
    curl_easy_setopt(transfer.easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(transfer.postBody.size()));
    return Start(std::move(request));
}

std::shared_ptr<HttpRequest> HttpClient::Get(const std::string& url, HttpOptions options) {
    auto request = MakeRequest(HttpMethod::Get, url, options);
    request->transfer->maxBytes = options.maxBytes;
    return Start(std::move(request));
}

std::shared_ptr<HttpRequest> HttpClient::Download(const std::string& url, const std::filesystem::path& target,
                                                  HttpOptions options) {
    auto request = MakeRequest(HttpMethod::Get, url, options);
    request->targetPath = target;
    HttpTransfer& transfer = *request->transfer;
    transfer.toFile = true;
    transfer.durable = options.durable;
    transfer.expectedHash = options.expectedXxh3;
    transfer.hash = XXH3_createState();
    XXH3_128bits_reset(transfer.hash);
    curl_easy_setopt(transfer.easy, CURLOPT_BUFFERSIZE, ReceiveBufferBytes);
    if (target.filename().empty()) {
        End(*request, "no file name in download target " + target.string());
        return request;
    }
    return Start(std::move(request));
}

std::shared_ptr<HttpRequest> HttpClient::Head(const std::string& url, HttpOptions options) {
    auto request = MakeRequest(HttpMethod::Head, url, options);
    curl_easy_setopt(request->transfer->easy, CURLOPT_NOBODY, 1L);
    return Start(std::move(request));
}

std::shared_ptr<HttpRequest> HttpClient::Start(std::shared_ptr<HttpRequest> request) {
    CURLMcode added = curl_multi_add_handle(static_cast<CURLM*>(multi), request->transfer->easy);
    if (added != CURLM_OK) {
        End(*request, std::string("cannot start the request: ") + curl_multi_strerror(added));
        return request;
    }
    active.push_back(request);
    return request;
}

void HttpClient::Poll() {
    auto* handle = static_cast<CURLM*>(multi);
    int running = 0;
    curl_multi_perform(handle, &running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(handle, &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        HttpTransfer* transfer = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
        if (transfer && transfer->request) Finish(*transfer->request, message->data.result);
    }
    // A request that only this list still holds has nobody waiting for it. curl's own low-speed
    // limit averages over several seconds, so silence is timed here, from the last byte.
    auto now = std::chrono::steady_clock::now();
    std::vector<std::shared_ptr<HttpRequest>> snapshot = active;
    for (auto& request : snapshot) {
        if (request->done) continue;
        if (request.use_count() == 2) {
            Abort(*request, "dropped by its owner");
        } else if (now - request->transfer->lastActivity > request->transfer->stallTime) {
            auto stall = std::chrono::duration<double>(request->transfer->stallTime).count();
            Abort(*request, fmt::format("stalled: no data received for {:g} s", stall));
        }
    }
    std::erase_if(active, [](const std::shared_ptr<HttpRequest>& request) { return request->done; });
}

bool HttpClient::RunUntilDone(const std::shared_ptr<HttpRequest>& request, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        Poll();
        if (request->IsDone()) return true;
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return false;
        auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        int waitMs = static_cast<int>(std::clamp<std::int64_t>(wait.count(), 1, 100));
        curl_multi_poll(static_cast<CURLM*>(multi), nullptr, 0, waitMs, nullptr);
    }
}

void HttpClient::Finish(HttpRequest& request, int curlCode) {
    HttpTransfer& transfer = *request.transfer;
    curl_multi_remove_handle(static_cast<CURLM*>(multi), transfer.easy);
    long status = 0;
    curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
    request.statusCode = status;
    const std::string where = std::string(MethodName(request.method)) + " " + request.url + ": ";
    std::string error;
    if (!transfer.failure.empty()) {
        error = where + transfer.failure;
    } else if (curlCode == CURLE_OPERATION_TIMEDOUT) {
        error = where + "timed out (" + transfer.errorText + ")";
    } else if (curlCode != CURLE_OK) {
        error = where + (transfer.errorText[0] ? transfer.errorText : curl_easy_strerror(static_cast<CURLcode>(curlCode)));
    } else if (status >= 400) {
        error = where + "HTTP status " + std::to_string(status);
    } else if (auto length = request.ContentLength();
               request.method != HttpMethod::Head && length && *length != request.downloadedBytes) {
        error = where + "response of " + std::to_string(request.downloadedBytes) + " bytes does not match its " +
                "Content-Length of " + std::to_string(*length);
    } else if (transfer.toFile) {
        if (std::string failed = transfer.Complete(); !failed.empty()) error = where + failed;
    }
    End(request, std::move(error));
}

void HttpClient::End(HttpRequest& request, std::string error) {
    request.error = std::move(error);
    request.done = true;
    if (!request.error.empty()) {
        request.bodyHash.clear();
        Log::Warning("http: {}", request.error);
    }
    request.transfer.reset();  // removes a temporary file that was not put in place
}

void HttpClient::Abort(HttpRequest& request, const std::string& why) {
    if (request.done || !request.transfer) return;
    curl_multi_remove_handle(static_cast<CURLM*>(multi), request.transfer->easy);
    End(request, std::string(MethodName(request.method)) + " " + request.url + ": " + why);
    std::erase_if(active, [&](const std::shared_ptr<HttpRequest>& held) { return held.get() == &request; });
}

std::shared_ptr<HttpRequest> HttpClient::MakeRequest(HttpMethod method, const std::string& url,
                                                     const HttpOptions& options) {
    auto request = std::shared_ptr<HttpRequest>(new HttpRequest());
    request->method = method;
    request->url = url;
    request->transfer = std::make_unique<HttpTransfer>();
    HttpTransfer& transfer = *request->transfer;
    transfer.request = request.get();
    transfer.stallTime = std::max(options.stallTime, std::chrono::milliseconds(1));
    transfer.timeout = options.timeout;
    CURL* easy = curl_easy_init();
    transfer.easy = easy;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &transfer);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.errorText);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connectTimeout.count()));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(options.timeout.count()));
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, HeaderCallback);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, WriteCallback);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    if (const std::string& agent = AppIdentity::Current().name; !agent.empty())
        curl_easy_setopt(easy, CURLOPT_USERAGENT, agent.c_str());
    for (const auto& [name, value] : options.headers) {
        // "Name;" sends a header with an empty value; "Name:" removes one curl would add.
        std::string line = value.empty() ? name + ":" : name + ": " + value;
        transfer.headerList = curl_slist_append(transfer.headerList, line.c_str());
    }
    if (transfer.headerList) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.headerList);
    return request;
}
