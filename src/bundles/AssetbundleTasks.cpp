/*
 * Runs the transfers and openings of bundles as frame-by-frame tasks that report through a shared
 * AssetbundleOperation. DownloadBundleFile and CheckSizeByHead start a request and let
 * WaitForRequest copy its progress; OpenBundleFile steps an opening in the same way. A successful
 * download leaves the operation unfinished, so that the same record can go on to OpenBundleFile,
 * which ends it.
 */
#include "bundles/AssetbundleTasks.h"

#include "bundles/AssetbundleManager.h"
#include "engine/core/Log.h"
#include "engine/storage/SafeFileName.h"

#include <algorithm>
#include <cctype>
#include <system_error>

namespace AssetbundleTasks {

std::string Lower(std::string_view text) {
    // The cast to unsigned char below is needed because tolower is undefined for negative values
    // other than EOF, which a plain char can hold.
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

std::string ServerAddress(std::string_view bundleName) {
    return AssetbundleManager::AssetBundleUri() + "/" + Lower(bundleName);
}

Status CheckBundleName(std::string_view bundleName) { return CheckSafeFileName(bundleName, "bundle name"); }

HttpOptions TransferOptions() {
    HttpOptions options;
    options.timeout = std::chrono::milliseconds(0);
    options.stallTime = AssetbundleManager::stallTime;
    options.redirects = HttpRedirects::SecureOrSameOrigin;
    // Stored bundles are a cache of the server's files: verified while they arrive, and checked
    // against their version again the first time a run opens them (a torn file is deleted and
    // fetched anew), so a power cut can cost a download but never wrong content. Flushing every
    // bundle to the disk before the rename would halve the download speed for no gain.
    options.durable = false;
    return options;
}

std::optional<std::int64_t> StoredFileSize(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
    // The file can vanish after the check above, so this call's error is tested too; neither
    // overload throws for a file system error.
    const auto size = std::filesystem::file_size(file, error);
    if (error) return std::nullopt;
    return static_cast<std::int64_t>(size);
}

Task DownloadBundleFile(std::string address, std::filesystem::path file, HttpOptions options,
                        std::shared_ptr<AssetbundleOperation> operation) {
    options.resume = true;
    // A copy, so the doubling below does not lengthen the first delay of later downloads.
    auto delay = firstRetryDelay;
    // Attempts count from 0 to DownloadRetries, which allows four requests in all. With a first
    // delay of 1 s, the waits between them are 1, 2 and 4 s.
    for (int attempt = 0;; ++attempt) {
        auto request = HttpClient::Instance().Download(address, file, options);
        co_await WaitForRequest(request, operation);
        auto length = request->ContentLength();
        // A resumed answer announces just the remaining bytes: with 300 kept and 700 announced,
        // the size is 1000. Without an announced length it is 0.
        operation->assetbundleSize = length ? request->ResumedBytes() + *length : 0;
        // isDone stays false here; callers tell success from failure by it.
        if (request->Succeeded()) co_return;
        if (!request->FailedTransiently() || attempt == DownloadRetries) {
            operation->Fail(request->Error());
            co_return;
        }
        Log::Warning("bundles: trying {} again in {:g} s", address, std::chrono::duration<double>(delay).count());
        co_await Seconds(std::chrono::duration<double>(delay).count());
        delay *= 2;
    }
}

Task WaitForRequest(std::shared_ptr<HttpRequest> request, std::shared_ptr<AssetbundleOperation> operation) {
    while (!request->IsDone()) {
        operation->progressValue = request->Progress();
        co_await NextFrame();
    }
    // The loop ends without copying the progress of the finished request, so it is taken once
    // more.
    operation->progressValue = request->Progress();
}

Task OpenBundleFile(std::shared_ptr<StoredBundleOpening> opening, std::shared_ptr<AssetbundleOperation> operation) {
    operation->progressValue = 0.0f;
    while (!opening->Step()) {
        operation->progressValue = opening->Progress();
        operation->bundleBeingChecked = opening->BundleBeingChecked();
        co_await NextFrame();
    }
    // The check is over, so this reference to the archive is released; from here the bundle is
    // reached through assetBundle, which is null on failure.
    operation->bundleBeingChecked.reset();
    operation->progressValue = opening->Progress();
    operation->assetBundle = opening->GetBundle();
    operation->notTheVersion = opening->Mismatch();
    if (!operation->assetBundle) operation->errorMessage = opening->Error();
    operation->isDone = true;
}

Task CheckSizeByHead(std::string bundleName, std::shared_ptr<AssetbundleOperation> into) {
    if (Status safe = CheckBundleName(bundleName); !safe) {
        into->Fail(safe.Error());
        co_return;
    }
    auto request = HttpClient::Instance().Head(ServerAddress(bundleName), TransferOptions());
    co_await WaitForRequest(request, into);
    // After a failure the size keeps the value it had in the record.
    if (request->Succeeded()) into->assetbundleSize = request->ContentLength().value_or(0);
    into->errorMessage = request->Error();
    into->isDone = true;
}

}  // namespace AssetbundleTasks
