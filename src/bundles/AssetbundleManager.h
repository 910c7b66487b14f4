#pragma once
// The single long-lived bundle manager (survives every scene change). It fetches the bundle
// manifest, chooses a storage strategy, keeps one download list and works through it, keeps the
// table of loaded bundles, and answers whether a bundle is stored and whether it is loaded.
//
// Every member is static and acts on `instance`; without one, properties answer false, 0 or empty
// text and setters do nothing. Every operation except Initialize and IsLoadedBundle does nothing
// (and reports nothing) while the manager is not ready: it is ready when it exists, Initialize ran,
// and either bundles are not in use or a manifest is present.
//
// One download list at a time: users must not start a list while IsDone() is false (a start then
// is refused and logged, and the running list goes on).
//
// Names are passed to the manifest, the strategy and the list as the caller gave them, and compare
// without case everywhere: the loaded table is keyed by the lower-case form, hasDownloadList finds
// an entry in any case, and the manifest and the strategies store and find a bundle in any case.
// Main thread only.

#include "bundles/AssetbundleSettings.h"
#include "bundles/IAssetbundleInfo.h"
#include "bundles/Resources.h"
#include "engine/assets/Bundle.h"
#include "engine/assets/BundleManifest.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Result.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AssetbundleManager : public Component {
public:
    using OnInitializeDelegate = Event<bool>;
    using OnFinishedDelegate = std::function<void()>;
    using OnFailedDownloadDelegate = std::function<void()>;
    // The end of one list run, told to the one caller that started it.
    using ListCompletion = std::function<void(bool success)>;
    using SizeCompletion = std::function<void(std::int64_t size)>;

    static inline AssetbundleManager* instance = nullptr;
    // Told the result of Initialize; subscribers add and remove themselves.
    static inline OnInitializeDelegate OnInitialize;
    // Single slots, set by assignment: the handler in place when a list ends is the one called.
    static inline OnFinishedDelegate OnFinished;
    static inline OnFailedDownloadDelegate OnFailedDownload;
    // A bundle transfer that receives nothing for this long is aborted as failed (a setting).
    static inline std::chrono::seconds stallTime{30};

    // ---- state (read through the static properties) ----
    bool useAssetbundle = false;
    bool useCacheStorage = true;
    std::shared_ptr<IAssetbundleInfo> assetbundleInfo;
    std::map<std::string, std::shared_ptr<Bundle>> assetBundles;  // lower-case name -> bundle
    std::shared_ptr<const BundleManifest> assetBundleManifest;
    std::vector<std::string> downloadList;
    std::string assetBundleUri;
    std::string manifestName;
    std::string errorMessage;
    std::string bundleName;
    std::int32_t downloadIndex = 0;
    bool isDone = true;
    bool initialized = false;

    // ---- properties ----
    static bool UseAssetbundle();
    static void SetUseAssetbundle(bool value);
    static bool UseCacheStorage();
    static void SetUseCacheStorage(bool value);
    static std::string AssetBundleUri();
    static std::string ManifestName();
    // Of the strategy's running or last download (0 to 1, again for the opening after a download).
    static float Progress();
    // Bytes announced by the last download's response; 0 when none arrived.
    static std::int64_t AssetbundleSize();
    // 1-based number of the list entry being fetched.
    static int DownloadIndex();
    static int DownloadMaxCount();
    // The entry being fetched while a list runs; empty while idle.
    static std::string DownloadBundleName();
    static bool IsReady();
    static bool IsDone();
    static std::string ErrorMessage();
    // The manifest, or null (not ready, or bundles not in use).
    static std::shared_ptr<const BundleManifest> Manifest();

    // ---- operations ----
    // nullptr: the built-in settings asset "AssetbundleSettings".
    static void Initialize(const AssetbundleSettings* settings = nullptr);
    static void ClearDownloadList();
    static void AddDownloadList(const std::string& name, bool AddtiveDependencies);
    static bool hasDownloadList(const std::string& name);
    static void StartDownloadAllAssetbundle();
    // Runs the current list; its end goes to OnFinished / OnFailedDownload.
    static void StartDownloadAssetbundle();
    // A list of this bundle (after its dependencies when asked), then runs it.
    static void StartDownloadAssetbundle(const std::string& name, bool AddtiveDependencies);
    // The same, but the end is told to `onComplete` alone and the shared slots are left out: a
    // caller that must learn the end of its own list (the download queue) is not at the mercy of
    // whoever set the slots last.
    static void StartDownloadAssetbundle(const std::string& name, bool AddtiveDependencies, ListCompletion onComplete);
    // The bundle's size in bytes, 0 when the check failed; the check never disturbs a running
    // download, and each check's size goes to its own completion.
    static void CheckAssetbundleSize(const std::string& name, SizeCompletion onComplete);
    static std::shared_ptr<Bundle> GetAssetBundle(const std::string& name);
    // Closes the bundle; the table entry remains. Assets are values here, so there are no loaded
    // objects to destroy beside the bundle itself.
    static void UnloadAsset(const std::string& name, bool unloadAllLoadedObjects);
    static void UnloadAssetbundle(const std::string& name);
    static void ClearCache();
    static bool ClearCachedVersion(const std::string& name);
    // The current version is stored locally.
    static bool IsCached(const std::string& name);
    // IsCached of each name, in order, with one look at the store where the strategy can.
    static std::vector<bool> AreCached(const std::vector<std::string>& names);
    // The bytes the stored current version takes; nothing when it is not stored.
    static std::optional<std::int64_t> StoredSize(const std::string& name);
    // Unloads the bundle and removes its stored current version, and nothing else. Refused while
    // the running list has the bundle in it (its download or opening would be torn) and while the
    // manager is not ready; removing a version that is not stored succeeds.
    static Status DeleteStored(const std::string& name);
    // True when bundles are not in use; otherwise the lower-cased name is in the loaded table.
    static bool IsLoadedBundle(const std::string& name);
    // The running list's bundle of that name while its stored copy is opened and its version
    // check still reads: what is shown from it may be prepared, but only shown once the same
    // bundle is loaded (a copy that fails the check is never loaded). Null otherwise.
    static std::shared_ptr<Bundle> BundleBeingChecked(const std::string& name);

    void OnCreate() override;
    void OnDestroy() override;

    // Where the manifest bundle is put while it is open (replaced at every initialization).
    static std::filesystem::path ManifestFolder();

private:
    class ResourceSide : public ResourceBundles {
    public:
        bool UseAssetbundle() const override { return AssetbundleManager::UseAssetbundle(); }
        const AssetContainer* GetAssetBundle(const std::string& name) const override;
    };

    static void RunList(ListCompletion onComplete);
    static bool RefuseWhileRunning();
    std::string HashOf(const std::string& name) const;

    Task DownloadAssetbundleManifest(std::function<void(bool)> onComplete);
    Task DownloadAllAssetbundle(ListCompletion onComplete);
    Task DownloadAssetbundle(std::string name, std::string hash, std::function<void(bool)> OnComplete);
    Task CheckBundleSize(std::string name, SizeCompletion onComplete);

    std::shared_ptr<Bundle> manifestBundle;  // stays open for the run
    ResourceSide resourceSide;
};
