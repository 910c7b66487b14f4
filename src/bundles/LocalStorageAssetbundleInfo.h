#pragma once
// Bundles that already lie in a local folder (a bundle folder on the storage card): nothing is
// downloaded. Each bundle is the file "<folder>/<bundle name>", without a version in its name: the
// name as asked for, or else its lower-case form (bundles are published so), since a bundle asked
// for as "MasterData" is the file "masterdata" on a file system that tells case apart.

#include "bundles/IAssetbundleInfo.h"

#include <filesystem>

class AssetbundleManager;

class LocalStorageAssetbundleInfo : public IAssetbundleInfo {
public:
    // `path` is the bundle address; every "file://" in it is dropped.
    LocalStorageAssetbundleInfo(AssetbundleManager* manager, const std::string& path);

    AssetbundleManager* assetbundleManager;
    std::filesystem::path storagePath;

    // Removes the folder (and creates it again) only when it is empty: bundles put there by hand
    // are not ours to delete.
    void ClearCache() override;
    // Removes nothing, for the same reason: a person copied these files, and a download cannot
    // bring one back (a failed queue download clears the version of the file that failed).
    bool ClearCachedVersion(const std::string& bundleName, const std::string& hash) override;
    Task DownloadAssetbundle(std::string bundleName, std::string hash) override;
    // Waits one frame; the size stays 0.
    Task CheckAssetbundleSize(std::string bundleName, std::string hash,
                              std::shared_ptr<AssetbundleOperation> into) override;
    bool IsDownloaded(const std::string& bundleName, const std::string& hash) override;
    std::optional<std::int64_t> StoredSize(const std::string& bundleName, const std::string& hash) override;

    Task LoadAsset(std::string bundleName, std::string hash);

private:
    std::filesystem::path FileOf(const std::string& bundleName) const;
};
