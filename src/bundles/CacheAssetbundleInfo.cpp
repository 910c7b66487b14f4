/*
 * Serves bundles from a disk cache keyed by the lower-cased server address and the version hash,
 * downloading what is missing. DownloadAssetbundle opens a cached copy through OpenCached, fetches
 * it again if it proves to be another version, and reports through the record from BeginDownload.
 * Each method that takes a bundle name has it checked before building an address or path from it.
 */
#include "bundles/CacheAssetbundleInfo.h"

#include "bundles/AssetbundleTasks.h"
#include "engine/core/Log.h"
#include "engine/storage/DataPaths.h"

#include <filesystem>
#include <unordered_set>

namespace fs = std::filesystem;

CacheAssetbundleInfo::CacheAssetbundleInfo() : cache(DataPaths::DataFolder() / "BundleCache") {
    // A failed preparation is only logged; construction still completes.
    if (Status prepared = cache.Prepare(); !prepared) Log::Error("{}", prepared.Error());
}

void CacheAssetbundleInfo::ClearCache() {
    if (Status cleared = cache.Clear(); !cleared) Log::Error("{}", cleared.Error());
}

bool CacheAssetbundleInfo::ClearCachedVersion(const std::string& bundleName, const std::string& hash) {
    if (!AssetbundleTasks::CheckBundleName(bundleName)) return false;
    return cache.ClearCachedVersion(AssetbundleTasks::ServerAddress(bundleName), hash);
}

bool CacheAssetbundleInfo::IsDownloaded(const std::string& bundleName, const std::string& hash) {
    if (!AssetbundleTasks::CheckBundleName(bundleName)) return false;
    return cache.IsCached(AssetbundleTasks::ServerAddress(bundleName), hash);
}

std::vector<bool> CacheAssetbundleInfo::AreDownloaded(const std::vector<std::pair<std::string, std::string>>& versions) {
    // The regular files of the folder (a file's type as is_regular_file sees it, links followed).
    std::unordered_set<std::string> files;
    std::error_code error;
    // A listing error ends the loop with the names found so far, so a folder that cannot be opened
    // makes every answer false. An entry whose type cannot be read is left out.
    for (fs::directory_iterator entry(cache.Folder(), error), end; !error && entry != end; entry.increment(error))
        if (std::error_code kind; entry->is_regular_file(kind)) files.insert(entry->path().filename().string());
    std::vector<bool> stored;
    stored.reserve(versions.size());
    for (const auto& [bundleName, hash] : versions) {
        if (!AssetbundleTasks::CheckBundleName(bundleName)) {
            stored.push_back(false);
            continue;
        }
        // Only the file name is compared, since the listing covers the one cache folder. A version
        // for which no path can be formed counts as not stored, which keeps the answers aligned
        // with the input.
        const auto path = cache.PathOf(AssetbundleTasks::ServerAddress(bundleName), hash);
        stored.push_back(path && files.contains(path.Value().filename().string()));
    }
    return stored;
}

std::optional<std::int64_t> CacheAssetbundleInfo::StoredSize(const std::string& bundleName, const std::string& hash) {
    if (!AssetbundleTasks::CheckBundleName(bundleName)) return std::nullopt;
    auto path = cache.PathOf(AssetbundleTasks::ServerAddress(bundleName), hash);
    if (!path) return std::nullopt;
    return AssetbundleTasks::StoredFileSize(path.Value());
}

Task CacheAssetbundleInfo::DownloadAssetbundle(std::string bundleName, std::string hash) {
    auto operation = BeginDownload();
    if (Status safe = AssetbundleTasks::CheckBundleName(bundleName); !safe) {
        operation->Fail(safe.Error());
        co_return;
    }
    const std::string address = AssetbundleTasks::ServerAddress(bundleName);
    auto path = cache.PathOf(address, hash);
    if (!path) {
        operation->Fail("bundle \"" + bundleName + "\": " + path.Error());
        co_return;
    }
    if (cache.IsCached(address, hash)) {
        co_await OpenCached(bundleName, address, hash, path.Value(), operation);
        // Ends here with the bundle, or with the error of an unreadable one. OpenCached has asked
        // the cache to drop such a file, but only a version mismatch is fetched again within this
        // call.
        if (!operation->notTheVersion) co_return;
        Log::Warning("{}; fetching it again", operation->errorMessage);
        // The first record has already ended with an error. A new one makes IsDone false again and
        // clears that error for the second try.
        operation = BeginDownload();
    }
    if (!cache.IsCached(address, hash)) {  // never cached, or torn and dropped
        HttpOptions options = AssetbundleTasks::TransferOptions();
        options.expectedXxh3 = hash;
        co_await AssetbundleTasks::DownloadBundleFile(address, path.Value(), options, operation);
        // Only a failed download has ended the operation by now.
        if (operation->isDone) co_return;
        // Must come before OpenCached, which would otherwise check the whole file against its hash
        // again.
        StoredBundleOpening::MarkVerified(path.Value(), hash);  // checked while it arrived
        // Done only after the download succeeded, so a failed one leaves the older versions in
        // place.
        cache.RemoveOtherVersions(address, hash);
    }
    co_await OpenCached(std::move(bundleName), address, std::move(hash), path.Value(), operation);
}

Task CacheAssetbundleInfo::OpenCached(std::string bundleName, std::string address, std::string hash,
                                      std::filesystem::path file, std::shared_ptr<AssetbundleOperation> operation) {
    co_await AssetbundleTasks::OpenBundleFile(StoredBundleOpening::Start(file, hash), operation);
    if (!operation->assetBundle) {
        // A mismatch keeps its own message, which DownloadAssetbundle logs before fetching again;
        // other failures get the bundle's name added.
        if (!operation->notTheVersion)
            operation->errorMessage = "cached bundle " + bundleName + " is not readable: " + operation->errorMessage;
        // Dropping the file lets a later request download it instead of failing on the same copy.
        cache.ClearCachedVersion(address, hash);
    }
}

// The hash goes unused: the size is that of whatever the server holds at the bundle's address.
Task CacheAssetbundleInfo::CheckAssetbundleSize(std::string bundleName, std::string,
                                                std::shared_ptr<AssetbundleOperation> into) {
    co_await AssetbundleTasks::CheckSizeByHead(std::move(bundleName), std::move(into));
}
