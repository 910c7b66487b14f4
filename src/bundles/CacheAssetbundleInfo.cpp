#include "bundles/CacheAssetbundleInfo.h"

#include "bundles/AssetbundleTasks.h"
#include "engine/core/Log.h"
#include "engine/storage/DataPaths.h"

CacheAssetbundleInfo::CacheAssetbundleInfo() : cache(DataPaths::DataFolder() / "BundleCache") {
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
    if (!cache.IsCached(address, hash)) {
        HttpOptions options = AssetbundleTasks::TransferOptions();
        options.expectedXxh3 = hash;
        co_await AssetbundleTasks::DownloadBundleFile(address, path.Value(), options, operation);
        if (operation->isDone) co_return;
        cache.RemoveOtherVersions(address, hash);
    }
    co_await AssetbundleTasks::OpenBundleFile(path.Value(), operation);
    if (!operation->assetBundle) {
        operation->errorMessage = "cached bundle " + bundleName + " is not readable: " + operation->errorMessage;
        cache.ClearCachedVersion(address, hash);
    }
}

Task CacheAssetbundleInfo::CheckAssetbundleSize(std::string bundleName, std::string,
                                                std::shared_ptr<AssetbundleOperation> into) {
    co_await AssetbundleTasks::CheckSizeByHead(std::move(bundleName), std::move(into));
}
