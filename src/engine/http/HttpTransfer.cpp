#include "engine/http/HttpTransfer.h"

#include "engine/core/AppIdentity.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <span>

namespace {
// Large reads keep the number of callbacks (and write calls) per megabyte low.
constexpr long ReceiveBufferBytes = CURL_MAX_READ_SIZE;
// Smaller pieces of a download are gathered up to this size before they are written; the same size
// serves for reading kept bytes back.
constexpr std::size_t FileBufferBytes = 1u << 20;
// Progress reaches the main thread at most this often per transfer.
constexpr auto ReportInterval = std::chrono::milliseconds(10);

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
    // The canonical form has a fixed byte order, so the text is the same on every platform. Each
    // byte gives two digits, high half first: 0xA7 becomes "a7".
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

// These statuses may pass on a later try. Others such as 404 count as lasting, so a resumable
// download that ends with one does not keep its bytes.
bool IsTransientStatus(long status) { return status == 408 || status == 429 || status >= 500; }

// Time-outs, and connections cut or reset by the peer or the network.
bool IsTransientCode(CURLcode code) {
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT:
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM: return true;
        default: return false;
    }
}

// The first byte of "Content-Range: bytes <first>-<last>/<length>".
std::optional<std::int64_t> RangeStart(const HttpHeaders& headers) {
    auto found = headers.find("content-range");
    if (found == headers.end() || !found->second.starts_with("bytes ")) return std::nullopt;
    const std::string& text = found->second;
    std::int64_t first = -1;
    auto [next, code] = std::from_chars(text.data() + 6, text.data() + text.size(), first);
    if (code != std::errc() || next == text.data() + text.size() || *next != '-') return std::nullopt;
    return first;
}
}  // namespace

HttpTransfer::HttpTransfer(std::uint64_t transferId, HttpMethod requestMethod, std::string address,
                           const HttpOptions& options)
    : id(transferId), method(requestMethod), url(std::move(address)), redirects(options.redirects, url) {
    stallTime = std::max(options.stallTime, std::chrono::milliseconds(1));
    maxBytes = options.maxBytes;
    easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Each redirect is judged when its headers are in (OnRedirect), before curl follows it.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, redirects.Kind() == HttpRedirects::None ? 0L : 1L);
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, redirects.Protocols());
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connectTimeout.count()));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(options.timeout.count()));
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, HeaderCallback);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, WriteCallback);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    if (const std::string& agent = AppIdentity::Current().name; !agent.empty())
        curl_easy_setopt(easy, CURLOPT_USERAGENT, agent.c_str());
    if (method == HttpMethod::Head) curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    for (const auto& [name, value] : options.headers) {
        // "Name;" sends a header with an empty value; "Name:" removes one curl would add.
        std::string line = value.empty() ? name + ":" : name + ": " + value;
        headerList = curl_slist_append(headerList, line.c_str());
    }
    if (headerList) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headerList);
}

HttpTransfer::~HttpTransfer() {
    // The handle goes before the header list it still refers to.
    if (easy) curl_easy_cleanup(easy);
    if (headerList) curl_slist_free_all(headerList);
    if (hash) XXH3_freeState(hash);
    // A file still held here is dropped by AtomicFile itself.
}

void HttpTransfer::DownloadTo(std::filesystem::path targetPath, const HttpOptions& options) {
    toFile = true;
    target = std::move(targetPath);
    durable = options.durable;
    expectedHash = Lower(options.expectedXxh3);
    // Without an expected hash a requested resume is turned off. The hash is kept in lower case
    // because HexOf writes lower-case digits and the two are compared as text.
    resume = options.resume && !expectedHash.empty();
    hash = XXH3_createState();
    XXH3_128bits_reset(hash);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, ReceiveBufferBytes);
}

void HttpTransfer::SetPostBody(std::string bodyToSend) {
    postBody = std::move(bodyToSend);
    // Curl does not copy these bytes, so they are first moved into the member, which must stay
    // unchanged during the transfer. The explicit size lets the body contain zero bytes.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, postBody.data());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(postBody.size()));
}

std::size_t HttpTransfer::HeaderCallback(char* data, std::size_t size, std::size_t count, void* context) {
    // Curl treats any return value other than the number of bytes it passed as a failure and ends
    // the transfer; the write callback follows the same rule.
    return static_cast<HttpTransfer*>(context)->OnHeader(std::string_view(data, size * count));
}

std::size_t HttpTransfer::WriteCallback(char* data, std::size_t size, std::size_t count, void* context) {
    return static_cast<HttpTransfer*>(context)->OnBody(data, size * count);
}

// Starts the stall clock and, for a resumable download, takes up the kept file. A returned update
// means the transfer has already ended with an error; no value means it can go ahead.
std::optional<TransferUpdate> HttpTransfer::Prepare() {
    lastActivity = Clock::now();
    if (!toFile || !resume) return std::nullopt;
    auto kept = AtomicFile::Resume(target);
    if (!kept) return End(kept.Error(), false);
    file.emplace(std::move(kept).Value());
    buffer.reserve(FileBufferBytes);
    if (file->Size() == 0) return std::nullopt;
    // The hash covers the whole file, so the kept bytes are read once more.
    std::ifstream in(file->TemporaryPath(), std::ios::binary);
    std::vector<char> chunk(FileBufferBytes);
    std::uint64_t read = 0;
    while (in && read < file->Size()) {
        in.read(chunk.data(), static_cast<std::streamsize>(std::min<std::uint64_t>(chunk.size(), file->Size() - read)));
        XXH3_128bits_update(hash, chunk.data(), static_cast<std::size_t>(in.gcount()));
        read += static_cast<std::uint64_t>(in.gcount());
    }
    if (read != file->Size()) {
        StartOverWithoutRange();
        return std::nullopt;
    }
    resumedBytes = static_cast<std::int64_t>(read);
    // With 1000 bytes kept the range is "1000-": everything from offset 1000, the first byte not
    // yet in the file.
    std::string range = std::to_string(resumedBytes) + "-";
    curl_easy_setopt(easy, CURLOPT_RANGE, range.c_str());
    lastActivity = Clock::now();  // reading a large kept file is not silence of the server
    return std::nullopt;
}

// Brings file, hash, buffer and range back to the state of a fresh download together, since a hash
// or offset left from the old bytes would not fit the new ones. If the file cannot be emptied, the
// reason is left in failure.
void HttpTransfer::StartOverWithoutRange() {
    if (file) {
        if (Status emptied = file->Restart(); !emptied) {
            failure = emptied.Error();
        }
    }
    XXH3_128bits_reset(hash);
    buffer.clear();
    resumedBytes = 0;
    curl_easy_setopt(easy, CURLOPT_RANGE, nullptr);
}

std::size_t HttpTransfer::OnHeader(std::string_view line) {
    lastActivity = Clock::now();
    if (line.starts_with("HTTP/")) {
        // A new response (after a redirect or a 100 Continue): its headers replace the last.
        headers.clear();
        location.clear();
        return line.size();
    }
    auto colon = line.find(':');
    if (colon != std::string_view::npos) {
        std::string name = Lower(std::string(line.substr(0, colon)));
        std::string value = Trim(line.substr(colon + 1));
        // curl follows the first Location of an answer, so that is the one judged.
        if (name == "location" && location.empty()) location = value;
        headers[std::move(name)] = std::move(value);
        return line.size();
    }
    if (Trim(line).empty()) {
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &statusCode);
        headersToReport = true;
        if (statusCode >= 300 && statusCode < 400) return OnRedirect() ? line.size() : 0;
        if (statusCode >= 200 && !OnFinalHeaders()) return 0;
    }
    return line.size();
}

// A redirect curl would follow next, or a 3xx answer it would end with: stopped here unless the
// policy follows it, so nothing goes to an address the policy refuses and no 3xx body is taken.
bool HttpTransfer::OnRedirect() {
    auto target = redirects.Follow(statusCode, CurrentUrl(), location);
    if (target) return true;
    failure = target.Error();
    return false;
}

std::string HttpTransfer::CurrentUrl() const {
    const char* current = nullptr;
    curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &current);
    return current ? current : url;
}

// The headers of the answer that carries the body: refuse what cannot be kept.
bool HttpTransfer::OnFinalHeaders() {
    // Every hop was judged before it was followed; this holds the answer to the same rule in case
    // curl went somewhere the judging did not foresee.
    if (std::string current = CurrentUrl(); !redirects.Allows(current)) {
        failure = "a redirect led to " + current + ", which this request does not take answers from";
        return false;
    }
    if (!toFile && maxBytes > 0 && statusCode < 300) {
        auto length = HttpRequest::ParseLength(headers);
        if (length && static_cast<std::uint64_t>(*length) > maxBytes) {
            failure = fmt::format("response of {} bytes is larger than the limit of {} bytes", *length, maxBytes);
            return false;
        }
    }
    if (resumedBytes == 0) return true;
    if (statusCode == 206 && RangeStart(headers) == resumedBytes) return true;
    if (statusCode == 200) {
        // The server sent the whole file after all.
        StartOverWithoutRange();
        return failure.empty();
    }
    if (statusCode == 206 || statusCode == 416) {
        // Another range than asked for, or none of the kept length: the file changed.
        startOver = true;
        failure = fmt::format("HTTP status {} to a request for the bytes from {}", statusCode, resumedBytes);
        return false;
    }
    return true;
}

std::size_t HttpTransfer::OnBody(const char* data, std::size_t size) {
    lastActivity = Clock::now();
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &statusCode);
    downloadedBytes += static_cast<std::int64_t>(size);
    if (toFile) {
        // An error page is never written under a bundle's name.
        if (statusCode >= 400) {
            // Setting failure here makes Finish report the HTTP status instead of curl's write
            // error.
            failure = "HTTP status " + std::to_string(statusCode);
            failureTransient = IsTransientStatus(statusCode);
            return 0;
        }
        // A file that Prepare has not taken up is created with the first body bytes, so a download
        // that fails before them leaves no new file.
        if (!file && !OpenFile()) return 0;
        XXH3_128bits_update(hash, data, size);
        // The buffer is emptied before it would overflow: 1,040,000 bytes held plus 16,384 new
        // ones exceed 1,048,576. A piece as large as the whole buffer then goes straight to the
        // file, behind everything that came earlier, so the byte order holds.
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
    // Checked before appending, because an answer without Content-Length gives no earlier chance
    // to refuse it.
    if (body.size() + size > maxBytes) {
        failure = "response body is larger than the limit of " + std::to_string(maxBytes) + " bytes";
        return 0;
    }
    body.append(data, size);
    return size;
}

bool HttpTransfer::OpenFile() {
    auto created = AtomicFile::Open(target);
    if (!created) {
        failure = created.Error();
        return false;
    }
    file.emplace(std::move(created).Value());
    buffer.reserve(FileBufferBytes);
    return true;
}

bool HttpTransfer::FlushBuffer() {
    if (buffer.empty()) return true;
    Status written = file->Write(std::as_bytes(std::span(buffer.data(), buffer.size())));
    // The bytes are dropped even when the write failed, so a later flush does not write them a
    // second time.
    buffer.clear();
    if (!written) {
        failure = written.Error();
        failureTransient = false;
        return false;
    }
    return true;
}

// Completes a successful file download: everything written, the hash checked, the file in place.
std::string HttpTransfer::Complete() {
    // An answer without a body never reached OnBody, so its empty file is created here.
    if (!file && !OpenFile()) return failure;
    if (!FlushBuffer()) return failure;
    std::string received = HexOf(XXH3_128bits_digest(hash));
    wrongBytes = !expectedHash.empty() && expectedHash != received;
    if (wrongBytes)
        return "hash mismatch for " + url + ": expected " + expectedHash + ", received " + received;
    // The target is replaced only after the flush and the hash check have passed. Once the file is
    // let go, End has nothing left to keep, even if the commit failed.
    Status placed = file->Commit(durable ? AtomicFile::Durability::Flushed : AtomicFile::Durability::Unflushed);
    file.reset();
    if (!placed) return placed.Error();
    bodyHash = std::move(received);
    return {};
}

std::optional<TransferUpdate> HttpTransfer::Finish(CURLcode code) {
    // The answer cannot be appended to the kept bytes (the file changed): once, the whole file is
    // asked for.
    if (startOver && !startedOver) {
        startOver = false;
        startedOver = true;
        failure.clear();
        headers.clear();
        // The next answer is counted from zero, as its Content-Length is compared with this
        // number.
        downloadedBytes = 0;
        StartOverWithoutRange();
        if (failure.empty()) return std::nullopt;
        return End(failure, false);
    }
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &statusCode);
    std::string error;
    bool transient = false;
    if (!failure.empty()) {
        // A callback's own reason comes first: curl would only say that a callback stopped the
        // transfer.
        error = failure;
        transient = failureTransient;
    } else if (code == CURLE_OPERATION_TIMEDOUT) {
        error = std::string("timed out (") + errorText + ")";
        transient = true;
    } else if (code != CURLE_OK) {
        error = errorText[0] ? errorText : curl_easy_strerror(code);
        transient = IsTransientCode(code);
    } else if (statusCode >= 400) {
        error = "HTTP status " + std::to_string(statusCode);
        transient = IsTransientStatus(statusCode);
    } else if (auto length = HttpRequest::ParseLength(headers);
               method != HttpMethod::Head && length && *length != downloadedBytes) {
        // Content-Length covers this answer alone, so resumed bytes are not counted. HEAD is left
        // out because its length describes a body that is not sent.
        error = fmt::format("response of {} bytes does not match its Content-Length of {}", downloadedBytes, *length);
        transient = true;
    } else if (toFile) {
        error = Complete();
        if (wrongBytes && resumedBytes > 0 && !startedOver) {
            // The kept bytes were wrong (torn by a power cut, or of another file): once, the
            // whole file is asked for.
            startedOver = true;
            // Cleared so that the second attempt is judged by its own hash. With startedOver set,
            // another mismatch ends the transfer as an error.
            wrongBytes = false;
            headers.clear();
            downloadedBytes = 0;
            StartOverWithoutRange();
            if (failure.empty()) return std::nullopt;
            return End(failure, false);
        }
    }
    return End(std::move(error), transient);
}

std::optional<TransferUpdate> HttpTransfer::CheckStall(Clock::time_point now) {
    // Silence of exactly the stall time is still allowed: with 30 s, the transfer ends only when
    // more than 30 s have passed since the last header or body bytes.
    if (now - lastActivity <= stallTime) return std::nullopt;
    return End(fmt::format("stalled: no data received for {:g} s", std::chrono::duration<double>(stallTime).count()), true);
}

// Builds the last update for every outcome. On an error the temporary file is settled first: a
// transient failure of a resumable download flushes the buffer and keeps a file that is not empty,
// and in other cases the file is let go.
TransferUpdate HttpTransfer::End(std::string error, bool transient) {
    if (!error.empty() && file) {
        // A resumable download keeps what it has for the next attempt, unless the failure says
        // the bytes are wrong or cannot be stored.
        const bool keep = resume && transient && FlushBuffer() && file->Size() > 0;
        if (keep) file->Keep();
        file.reset();
    }
    TransferUpdate update = Report();
    update.done = true;
    update.transient = transient;
    if (!error.empty()) update.error = std::string(MethodName(method)) + " " + url + ": " + error;
    // The body is passed on after a failure too, so the text of an in-memory error answer reaches
    // the request.
    update.body = std::move(body);
    update.bodyHash = error.empty() ? bodyHash : std::string();
    return update;
}

void HttpTransfer::Abandon(bool keepResumable) {
    // Bytes still in the buffer are flushed first, so that the kept file holds everything received
    // so far.
    if (file && keepResumable && resume && FlushBuffer() && file->Size() > 0) file->Keep();
    file.reset();
}

std::optional<TransferUpdate> HttpTransfer::Progress(Clock::time_point now) {
    // New headers are reported at once. Byte counts wait until they have changed and the interval
    // has passed; a count held back here is still included in the final update, because End calls
    // Report directly.
    if (!headersToReport && (downloadedBytes == reportedBytes || now - reportedAt < ReportInterval)) return std::nullopt;
    reportedAt = now;
    return Report();
}

TransferUpdate HttpTransfer::Report() {
    TransferUpdate update;
    update.id = id;
    update.statusCode = statusCode;
    update.downloadedBytes = downloadedBytes;
    update.resumedBytes = resumedBytes;
    // The headers are copied once for each finished header block, and later updates go without
    // them until another block arrives.
    if (headersToReport) update.headers = headers;
    headersToReport = false;
    reportedBytes = downloadedBytes;
    return update;
}
