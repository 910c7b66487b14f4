/*
 * Serves bundles from a folder of version files and turns to the server for a version that is not
 * stored or turns out torn. PathOf maps a bundle name and hash to a file, and presence, stored
 * size, removal and opening of one version all go through it, so a refused name or hash ends
 * there. DownloadAssetbundle ties the steps together: open what is stored, or else delete other
 * versions, transfer, then open. Outcomes travel in the operation record that BeginDownload hands
 * out, not in return values.
 */
#include "bundles/StorageAssetbundleInfo.h"

#include "bundles/AssetbundleTasks.h"
#include "engine/assets/StoredBundleOpening.h"
#include "engine/assets/Xxh3.h"
#include "engine/core/Log.h"
#include "engine/storage/DataPaths.h"

#include <system_error>

namespace fs = std::filesystem;
using AssetbundleTasks::Lower;

namespace {
// "<name>_<32 hex>" or a temporary file of one ("<name>_<32 hex>.tmp-XXXXXX"), in any case: a file
// an earlier build stored under the case it was asked for is a version of the same bundle.
bool IsVersionFileOf(const std::string& file, const std::string& bundleName) {
    // For "MasterData" the prefix is "masterdata_", 11 characters, so a file name under 43
    // characters cannot match; the length test also keeps the substr calls in range.
    const std::string prefix = Lower(bundleName) + "_";
    if (file.size() < prefix.size() + 32 || Lower(std::string_view(file).substr(0, prefix.size())) != prefix)
        return false;
    const std::string_view rest = std::string_view(file).substr(prefix.size());
    // This also separates bundles whose names begin alike: for bundle "ui", the file
    // "ui_main_<hash>" leaves "main_...", which is not hash text.
    if (!Xxh3::IsHashText(rest.substr(0, 32))) return false;
    return rest.size() == 32 || rest.substr(32).starts_with(".tmp-");
}
}  // namespace

StorageAssetbundleInfo::StorageAssetbundleInfo(AssetbundleManager* manager)
    : assetbundleManager(manager), storagePath(DataPaths::DataFolder() / "AssetData") {
    // The error_code form does not throw: a failure is logged and the object is still constructed.
    std::error_code error;
    fs::create_directories(storagePath, error);
    if (error) Log::Error("cannot create {}: {}", storagePath.string(), error.message());
}

std::vector<std::string> StorageAssetbundleInfo::StoredBundleNames() {
    std::vector<std::string> names;
    std::error_code error;
    // Being static, this builds the path itself instead of reading storagePath. A missing folder
    // sets the error, so the loop never runs and the list stays empty.
    for (fs::directory_iterator it(DataPaths::DataFolder() / "AssetData", error), end; !error && it != end;
         it.increment(error)) {
        const std::string file = it->path().filename().string();
        // The last underscore is the separator, so "ui_main_<hash>" yields "ui_main". Requiring
        // exactly 32 characters after it leaves out the longer temporary names.
        const std::size_t separator = file.rfind('_');
        if (separator == std::string::npos || separator == 0 || file.size() != separator + 33) continue;
        if (!Xxh3::IsHashText(std::string_view(file).substr(separator + 1))) continue;
        // A bundle with two stored versions is listed twice.
        names.push_back(Lower(file.substr(0, separator)));
    }
    return names;
}

Result<fs::path> StorageAssetbundleInfo::PathOf(const std::string& bundleName, const std::string& hash) const {
    if (Status safe = AssetbundleTasks::CheckBundleName(bundleName); !safe) return safe.TakeFailure();
    if (!Xxh3::IsHashText(hash)) return Fail("bundle \"" + bundleName + "\" has no version hash in the manifest");
    return storagePath / (Lower(bundleName) + "_" + hash);
}

void StorageAssetbundleInfo::ClearCache() {
    std::error_code error;
    if (!fs::exists(storagePath, error)) return;
    fs::remove_all(storagePath, error);
    if (error) Log::Error("cannot clear {}: {}", storagePath.string(), error.message());
    fs::create_directories(storagePath, error);
}

// True only when a file was really removed; a refused name, an absent file and a failed removal
// all give false.
bool StorageAssetbundleInfo::ClearCachedVersion(const std::string& bundleName, const std::string& hash) {
    auto path = PathOf(bundleName, hash);
    if (!path) return false;
    std::error_code error;
    return fs::remove(path.Value(), error);
}

// Tests presence, not content, so a torn file also counts as downloaded until LoadAsset opens and
// removes it.
bool StorageAssetbundleInfo::IsDownloaded(const std::string& bundleName, const std::string& hash) {
    auto path = PathOf(bundleName, hash);
    std::error_code error;
    return path && fs::is_regular_file(path.Value(), error);
}

std::optional<std::int64_t> StorageAssetbundleInfo::StoredSize(const std::string& bundleName, const std::string& hash) {
    auto path = PathOf(bundleName, hash);
    if (!path) return std::nullopt;
    return AssetbundleTasks::StoredFileSize(path.Value());
}

void StorageAssetbundleInfo::DeleteAsset(const std::string& bundleName, const std::string& resumableHash) {
    if (!AssetbundleTasks::CheckBundleName(bundleName)) return;
    // Only temporary files carry this prefix, so a finished file of the same hash is still
    // deleted.
    const std::string resumable = Lower(bundleName) + "_" + resumableHash + ".tmp-";
    std::error_code error;
    // Paths are gathered first because deleting entries during the walk leaves it unspecified what
    // the iterator still sees.
    std::vector<fs::path> doomed;
    for (fs::directory_iterator it(storagePath, error), end; !error && it != end; it.increment(error)) {
        const std::string file = it->path().filename().string();
        if (IsVersionFileOf(file, bundleName) && (resumableHash.empty() || !file.starts_with(resumable)))
            doomed.push_back(it->path());
    }
    for (const auto& file : doomed) fs::remove(file, error);
}

Task StorageAssetbundleInfo::DownloadAssetbundle(std::string bundleName, std::string hash) {
    auto operation = BeginDownload();
    auto path = PathOf(bundleName, hash);
    if (!path) {
        operation->Fail(path.Error());
        co_return;
    }
    // A stored file settles the matter, opened or failed, unless it proves not to be the wanted
    // version. LoadAsset has then removed it, and a new record replaces the one that holds the
    // failure.
    if (IsDownloaded(bundleName, hash)) {
        co_await LoadAsset(bundleName, hash);
        if (!operation->notTheVersion) co_return;
        Log::Warning("{}; fetching it again", operation->errorMessage);
        operation = BeginDownload();
    }
    if (!IsDownloaded(bundleName, hash)) {  // never stored, or torn and deleted
        // Older versions go before the transfer starts, so a failed download leaves no earlier
        // version to fall back on.
        DeleteAsset(bundleName, hash);
        HttpOptions options = AssetbundleTasks::TransferOptions();
        // MarkVerified below relies on this: the arriving data is checked against the manifest's
        // hash.
        options.expectedXxh3 = hash;
        // Also after a failure the size is set: the queue compares it with the free space.
        co_await AssetbundleTasks::DownloadBundleFile(AssetbundleTasks::ServerAddress(bundleName), path.Value(), options,
                                                      operation);
        // A record the transfer has already finished ends here; otherwise LoadAsset completes it.
        if (operation->isDone) co_return;
        StoredBundleOpening::MarkVerified(path.Value(), hash);  // checked while it arrived
    }
    co_await LoadAsset(std::move(bundleName), std::move(hash));
}

// The hash is ignored: the server is asked by name alone.
Task StorageAssetbundleInfo::CheckAssetbundleSize(std::string bundleName, std::string,
                                                  std::shared_ptr<AssetbundleOperation> into) {
    co_await AssetbundleTasks::CheckSizeByHead(std::move(bundleName), std::move(into));
}

Task StorageAssetbundleInfo::LoadAsset(std::string bundleName, std::string hash) {
    // Held locally so the result reaches the record current at the start, even if `download`
    // changes during the wait. BeginDownload must therefore come before this call.
    auto operation = download;
    auto path = PathOf(bundleName, hash);
    if (!path) {
        operation->Fail(path.Error());
        co_return;
    }
    co_await AssetbundleTasks::OpenBundleFile(StoredBundleOpening::Start(path.Value(), hash), operation);
    if (!operation->assetBundle) {
        // A version mismatch keeps its own message, which DownloadAssetbundle logs before fetching
        // again.
        if (!operation->notTheVersion)
            operation->errorMessage = "stored bundle " + bundleName + " is not readable: " + operation->errorMessage;
        std::error_code error;
        fs::remove(path.Value(), error);
    }
}
