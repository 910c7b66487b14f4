#pragma once
// Leaves storage to the engine's bundle cache ("<data folder>/BundleCache"), which keeps one file
// per download address and version hash. A download streams into the cache's file for that
// version, verified against the hash, and the address's other versions are dropped; a cached file
// torn since (a power cut before it reached the disk) is found when a run first opens it, and
// fetched again.

#include "bundles/IAssetbundleInfo.h"
#include "engine/assets/BundleCache.h"

class CacheAssetbundleInfo : public IAssetbundleInfo {
public:
    CacheAssetbundleInfo();

    const BundleCache& Cache() const { return cache; }

    void ClearCache() override;
    bool ClearCachedVersion(const std::string& bundleName, const std::string& hash) override;
    Task DownloadAssetbundle(std::string bundleName, std::string hash) override;
    Task CheckAssetbundleSize(std::string bundleName, std::string hash,
                              std::shared_ptr<AssetbundleOperation> into) override;
    // Tested against the same address the download uses (lower-cased name), so a bundle asked for
    // as "MasterData" is found after its download.
    bool IsDownloaded(const std::string& bundleName, const std::string& hash) override;
    // One listing of the cache's folder for them all.
    std::vector<bool> AreDownloaded(const std::vector<std::pair<std::string, std::string>>& versions) override;
    std::optional<std::int64_t> StoredSize(const std::string& bundleName, const std::string& hash) override;

private:
    // Opens the cached version, checking it against its hash the first time in a run; a file that
    // is not that version or not a readable bundle leaves the cache.
    Task OpenCached(std::string bundleName, std::string address, std::string hash, std::filesystem::path file,
                    std::shared_ptr<AssetbundleOperation> operation);

    BundleCache cache;
};
