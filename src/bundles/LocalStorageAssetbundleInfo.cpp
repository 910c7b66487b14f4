/*
 * Serves bundles from a folder that is already filled, so a download request only finds the file
 * and opens it. Names are checked before a path is built from them, and FileOf then picks between
 * the two spellings of the name. Version hashes are ignored throughout: whatever file bears the
 * name is the bundle. DownloadAssetbundle must begin the record before LoadAsset runs, because
 * LoadAsset reports into the current one.
 */
#include "bundles/LocalStorageAssetbundleInfo.h"

#include "bundles/AssetbundleTasks.h"

#include <system_error>

namespace fs = std::filesystem;

namespace {
std::string WithoutFileScheme(std::string text) {
    const std::string scheme = "file://";
    for (auto at = text.find(scheme); at != std::string::npos; at = text.find(scheme)) text.erase(at, scheme.size());
    return text;
}
}  // namespace

LocalStorageAssetbundleInfo::LocalStorageAssetbundleInfo(AssetbundleManager* manager, const std::string& path)
    : assetbundleManager(manager), storagePath(WithoutFileScheme(path)) {}

void LocalStorageAssetbundleInfo::ClearCache() {
    std::error_code error;
    // A missing folder or a failed query gives false here, so nothing is touched or created in
    // those cases.
    if (fs::is_directory(storagePath, error) && fs::is_empty(storagePath, error)) {
        fs::remove(storagePath, error);
        fs::create_directories(storagePath, error);
    }
}

bool LocalStorageAssetbundleInfo::ClearCachedVersion(const std::string&, const std::string&) { return false; }

fs::path LocalStorageAssetbundleInfo::FileOf(const std::string& bundleName) const {
    const fs::path asked = storagePath / bundleName;
    const fs::path published = storagePath / AssetbundleTasks::Lower(bundleName);
    std::error_code error;
    // When neither spelling exists the asked one is returned, so the not-found message shows the
    // name the caller used.
    return !fs::is_regular_file(asked, error) && fs::is_regular_file(published, error) ? published : asked;
}

bool LocalStorageAssetbundleInfo::IsDownloaded(const std::string& bundleName, const std::string&) {
    if (!AssetbundleTasks::CheckBundleName(bundleName)) return false;
    std::error_code error;
    // True for whatever hash is passed, as long as a file of that name exists.
    return fs::is_regular_file(FileOf(bundleName), error);
}

std::optional<std::int64_t> LocalStorageAssetbundleInfo::StoredSize(const std::string& bundleName, const std::string&) {
    if (!AssetbundleTasks::CheckBundleName(bundleName)) return std::nullopt;
    return AssetbundleTasks::StoredFileSize(FileOf(bundleName));
}

Task LocalStorageAssetbundleInfo::DownloadAssetbundle(std::string bundleName, std::string hash) {
    auto operation = BeginDownload();
    if (Status safe = AssetbundleTasks::CheckBundleName(bundleName); !safe) {
        operation->Fail(safe.Error());
        co_return;
    }
    const fs::path path = FileOf(bundleName);
    std::error_code error;
    if (!fs::is_regular_file(path, error)) {
        operation->Fail("not found bundleFile : [" + path.string() + "]");
        co_return;
    }
    co_await LoadAsset(std::move(bundleName), std::move(hash));
}

Task LocalStorageAssetbundleInfo::CheckAssetbundleSize(std::string, std::string,
                                                       std::shared_ptr<AssetbundleOperation> into) {
    co_await NextFrame();
    into->isDone = true;
}

Task LocalStorageAssetbundleInfo::LoadAsset(std::string bundleName, std::string) {
    // Holds its own reference, because another BeginDownload may replace the member while this
    // task is suspended.
    auto operation = download;
    // Unchecked: a bundle copied by hand is taken as it is, whatever the manifest says of it.
    co_await AssetbundleTasks::OpenBundleFile(StoredBundleOpening::Start(FileOf(bundleName)), operation);
    if (!operation->assetBundle)
        operation->errorMessage = "bundle " + bundleName + " is not readable: " + operation->errorMessage;
}
