/*
 * Runs HTTP requests in the background and hands callers a shared HttpRequest to watch. A request
 * is prepared together with its transfer; Start then files the request in the active table under
 * the transfer's id and passes the transfer to the transfer thread. Results come back as updates
 * that Poll applies, from the frame hook or from RunUntilDone, so request fields change on the
 * thread that calls Poll. A finished, aborted or refused request goes through End, which marks it
 * done.
 */
#include "engine/http/HttpClient.h"

#include "engine/core/Engine.h"
#include "engine/core/AppIdentity.h"
#include "engine/core/Log.h"
#include "engine/http/HttpTransfer.h"
#include "engine/http/TransferThread.h"

#include <algorithm>

// A request and its transfer, before the transfer goes to the transfer thread.
struct HttpClient::Prepared {
    std::shared_ptr<HttpRequest> request;
    std::unique_ptr<HttpTransfer> transfer;
};

HttpClient& HttpClient::Instance() {
    static HttpClient client;
    return client;
}

HttpClient::HttpClient() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    // Created after curl_global_init, which has to come before other use of curl.
    transfers = std::make_unique<TransferThread>();
    // What the transfer thread reported is applied once per frame, before the tasks that wait for
    // it run. Tools without a frame loop wait with RunUntilDone instead.
    // While transfers are under way frames keep coming, so their reports and progress are seen.
    Engine::AddHook(FramePhase::Input, [this] {
        // Polling first means a request that ended in this very step no longer asks for another
        // frame.
        Poll();
        if (!active.empty()) Engine::RequestFrame();
    });
}

HttpClient::~HttpClient() {
    // The transfers must go before curl_global_cleanup, which may not run while curl is still in
    // use.
    transfers.reset();
    // Callers may still hold these requests; with a zero id, Abort returns at once for them.
    for (auto& [id, request] : active) request->transferId = 0;
    active.clear();
    curl_global_cleanup();
}

std::shared_ptr<HttpRequest> HttpClient::Post(const std::string& url, std::string body, const std::string& contentType,
                                              HttpOptions options) {
    // Headers have to be added before MakeRequest, since the transfer is built from these options.
    options.headers.emplace_back("Content-Type", contentType);
    // Without this curl waits for a "100 Continue" before sending larger bodies.
    options.headers.emplace_back("Expect", "");
    Prepared prepared = MakeRequest(HttpMethod::Post, url, options);
    prepared.transfer->SetPostBody(std::move(body));
    return Start(std::move(prepared));
}

std::shared_ptr<HttpRequest> HttpClient::Get(const std::string& url, HttpOptions options) {
    return Start(MakeRequest(HttpMethod::Get, url, options));
}

std::shared_ptr<HttpRequest> HttpClient::Download(const std::string& url, const std::filesystem::path& target,
                                                  HttpOptions options) {
    Prepared prepared = MakeRequest(HttpMethod::Get, url, options);
    prepared.request->targetPath = target;
    // A target such as "downloads/" has an empty filename. The request comes back already done
    // with an error, and its transfer is destroyed without ever starting or entering the table.
    if (target.filename().empty()) {
        End(*prepared.request, "no file name in download target " + target.string(), false);
        return prepared.request;
    }
    prepared.transfer->DownloadTo(target, options);
    return Start(std::move(prepared));
}

std::shared_ptr<HttpRequest> HttpClient::Head(const std::string& url, HttpOptions options) {
    return Start(MakeRequest(HttpMethod::Head, url, options));
}

HttpClient::Prepared HttpClient::MakeRequest(HttpMethod method, const std::string& url, const HttpOptions& options) {
    Prepared prepared;
    prepared.request = std::shared_ptr<HttpRequest>(new HttpRequest());
    prepared.request->method = method;
    prepared.request->url = url;
    prepared.transfer = std::make_unique<HttpTransfer>(++lastTransferId, method, url, options);
    return prepared;
}

std::shared_ptr<HttpRequest> HttpClient::Start(Prepared prepared) {
    HttpRequest& request = *prepared.request;
    // The id must be read before the transfer is moved away below.
    request.transferId = prepared.transfer->Id();
    // The table holds a second reference beside the caller's. A caller that discards the returned
    // pointer leaves a count of 1, and the next Poll aborts the request.
    active.emplace(request.transferId, prepared.request);
    transfers->Start(std::move(prepared.transfer));
    return prepared.request;
}

void HttpClient::Poll() {
    for (TransferUpdate& update : transfers->TakeUpdates()) Apply(update);
    // A request that only this table still holds has nobody waiting for it.
    std::vector<std::shared_ptr<HttpRequest>> dropped;
    // Collected first and aborted afterwards, because Abort removes entries from the table being
    // walked here.
    for (auto& [id, request] : active)
        if (request.use_count() == 1) dropped.push_back(request);
    for (auto& request : dropped) Abort(*request, "dropped by its owner", true);
}

void HttpClient::Apply(TransferUpdate& update) {
    auto found = active.find(update.id);
    if (found == active.end()) return;  // aborted meanwhile
    HttpRequest& request = *found->second;
    // Counters are overwritten, not added up, so the latest update applied is what callers see.
    request.statusCode = update.statusCode;
    request.downloadedBytes = update.downloadedBytes;
    request.resumedBytes = update.resumedBytes;
    if (update.headers) request.headers = std::move(*update.headers);
    if (!update.done) return;
    request.body = std::move(update.body);
    request.bodyHash = std::move(update.bodyHash);
    auto held = found->second;  // the request outlives its table entry until it has ended
    active.erase(found);
    End(request, std::move(update.error), update.transient);
}

// Polls before checking the deadline, so even a zero limit applies waiting updates once. Other
// active requests progress here too. On false the request is not aborted and stays in the table.
bool HttpClient::RunUntilDone(const std::shared_ptr<HttpRequest>& request, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        Poll();
        if (request->IsDone()) return true;
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return false;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        // With 0.4 ms left the cast gives 0, raised to 1 ms so the loop doesn't spin; with 250 ms
        // left the wait is capped at 100 ms.
        transfers->WaitForUpdates(std::clamp(left, std::chrono::milliseconds(1), std::chrono::milliseconds(100)));
    }
}

// An empty error means success. A failure loses its body hash, while any body received stays.
void HttpClient::End(HttpRequest& request, std::string error, bool transient) {
    request.error = std::move(error);
    request.transient = transient;
    request.done = true;
    request.transferId = 0;
    if (!request.error.empty()) {
        request.bodyHash.clear();
        Log::Warning("http: {}", request.error);
    }
}

void HttpClient::Abort(HttpRequest& request, const std::string& why, bool keepResumable) {
    // Makes a repeated abort, or one after the end, do nothing.
    if (request.done || request.transferId == 0) return;
    const std::uint64_t id = request.transferId;
    transfers->Abort(id, keepResumable);  // returns once the transfer is gone
    // The extracted entry keeps the request alive until End returns, even if the table held the
    // last reference.
    auto held = active.extract(id);
    const char* method = request.method == HttpMethod::Post ? "POST" : request.method == HttpMethod::Head ? "HEAD" : "GET";
    End(request, std::string(method) + " " + request.url + ": " + why, false);
}
