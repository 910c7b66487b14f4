#pragma once
// Downloads each bundle into "<data folder>/AssetData" and keeps one file per version, named
// "<lower-case bundle name>_<hash text>", so later runs open it without any request, whatever the
// case a caller asks for it in ("MasterData" and "masterdata" are one bundle, stored once). A download streams into
// a temporary file in that folder and is renamed into place only when complete and matching the
// manifest's hash: no half-written or unverified file ever carries a version name, and memory stays
// flat whatever the bundle's size. An interrupted download keeps its temporary file, which the next
// download of the same version continues.

#include "bundles/IAssetbundleInfo.h"
#include "engine/core/Result.h"

#include <filesystem>
#include <string>
#include <vector>

class AssetbundleManager;

class StorageAssetbundleInfo : public IAssetbundleInfo {
public:
    // Creates the folder when missing.
    explicit StorageAssetbundleInfo(AssetbundleManager* manager);

    AssetbundleManager* assetbundleManager;
    std::filesystem::path storagePath;

    // The lower-case names of the bundles with a complete version in the folder (any version:
    // which one is current only the manifest says), without creating the folder.
    static std::vector<std::string> StoredBundleNames();

    // "{0}/{1}_{2}": folder, lower-case name, hash text. Refuses an unsafe name and a hash that is
    // not 32 hex digits (a name the manifest does not list has none).
    Result<std::filesystem::path> PathOf(const std::string& bundleName, const std::string& hash) const;

    void ClearCache() override;
    bool ClearCachedVersion(const std::string& bundleName, const std::string& hash) override;
    Task DownloadAssetbundle(std::string bundleName, std::string hash) override;
    Task CheckAssetbundleSize(std::string bundleName, std::string hash,
                              std::shared_ptr<AssetbundleOperation> into) override;
    bool IsDownloaded(const std::string& bundleName, const std::string& hash) override;
    std::optional<std::int64_t> StoredSize(const std::string& bundleName, const std::string& hash) override;

    // Opens the stored version into the current download record, checking it against its hash the
    // first time in a run. A stored file that is not that version or not a readable bundle is
    // removed; DownloadAssetbundle fetches a torn version again at once.
    Task LoadAsset(std::string bundleName, std::string hash);
    // Removes every stored version of the bundle and the temporary files broken downloads left of
    // it, except those of `resumableHash`: the next download of that version continues them.
    void DeleteAsset(const std::string& bundleName, const std::string& resumableHash = {});
};
