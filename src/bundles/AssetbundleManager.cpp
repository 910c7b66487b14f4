/*
 * Turns a bundle name into an open bundle in the shared table and answers questions about stored
 * copies. Initialize picks a storage strategy and starts the task that reads the manifest; with
 * bundles in use, readiness waits for that manifest. A start call fills or reuses the download
 * list, RunList starts the coroutine, and each entry goes through the strategy into assetBundles
 * under its lower-case name. The static calls and the coroutines share the members of one
 * instance, with isDone marking whether a list runs, so the order in which these members are set
 * and reset matters.
 */
#include "bundles/AssetbundleManager.h"
#include "common/OfflineMode.h"

#include "bundles/AssetbundleTasks.h"
#include "bundles/CacheAssetbundleInfo.h"
#include "bundles/LocalStorageAssetbundleInfo.h"
#include "bundles/StorageAssetbundleInfo.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/http/HttpClient.h"
#include "engine/platform/Device.h"
#include "engine/storage/DataPaths.h"
#include "engine/storage/SafeFileName.h"

#include <optional>
#include <system_error>

namespace fs = std::filesystem;
using AssetbundleTasks::Lower;

namespace {
// Gives the getters below an lvalue for the case without a manager, so both sides of their
// conditional have the same kind and the copy is made once, on return.
const std::string& Empty() {
    static const std::string empty;
    return empty;
}

std::string WithoutFileScheme(std::string text) {
    const std::string scheme = "file://";
    for (auto at = text.find(scheme); at != std::string::npos; at = text.find(scheme)) text.erase(at, scheme.size());
    return text;
}

// The end of a list told through the shared slots; the handler is copied first because it may
// replace itself while it runs.
void ReportToSlots(bool success) {
    // Exactly one of the two slots is considered, and an unassigned one is skipped.
    if (success) {
        if (auto handler = AssetbundleManager::OnFinished) handler();
    } else {
        if (auto handler = AssetbundleManager::OnFailedDownload) handler();
    }
}
}  // namespace

// ---- lifecycle ----

void AssetbundleManager::OnCreate() {
    // A second manager removes its own object and leaves the first registered. Its OnDestroy then
    // stops at the comparison with instance, so it cannot take the first one's registration away.
    if (instance && instance != this) {
        SceneObject::Destroy(&Object());
        return;
    }
    instance = this;
    SceneObject::DontDestroyOnLoad(Object());
    // Hands out the address of a member, so the registration must not outlive this object;
    // OnDestroy withdraws it.
    Resources::SetBundles(&resourceSide);
}

void AssetbundleManager::OnDestroy() {
    if (instance != this) return;
    instance = nullptr;
    Resources::SetBundles(nullptr);
}

// The temporary shared pointer ends with this statement, so the raw pointer relies on another
// owner, normally the table. It must not be kept across UnloadAssetbundle or a new Initialize,
// which drop the table's reference.
const AssetContainer* AssetbundleManager::ResourceSide::GetAssetBundle(const std::string& name) const {
    return AssetbundleManager::GetAssetBundle(name).get();
}

fs::path AssetbundleManager::ManifestFolder() { return DataPaths::DataFolder() / "AssetManifest"; }

// ---- properties ----

bool AssetbundleManager::UseAssetbundle() { return instance && instance->useAssetbundle; }
// Switching bundles on after an Initialize that ran without them leaves no manifest, so IsReady
// turns false until Initialize has run again and the manifest is open.
void AssetbundleManager::SetUseAssetbundle(bool value) {
    if (instance) instance->useAssetbundle = value;
}
bool AssetbundleManager::UseCacheStorage() { return instance && instance->useCacheStorage; }
// Read when Initialize chooses the strategy; a change has no effect on the strategy already in
// place.
void AssetbundleManager::SetUseCacheStorage(bool value) {
    if (instance) instance->useCacheStorage = value;
}
std::string AssetbundleManager::AssetBundleUri() { return instance ? instance->assetBundleUri : Empty(); }
std::string AssetbundleManager::ManifestName() { return instance ? instance->manifestName : Empty(); }
float AssetbundleManager::Progress() {
    return instance && instance->assetbundleInfo ? instance->assetbundleInfo->Progress() : 0.0f;
}
std::int64_t AssetbundleManager::AssetbundleSize() {
    return instance && instance->assetbundleInfo ? instance->assetbundleInfo->AssetbundleSize() : 0;
}
// With index 2 of a five-entry list this gives 3. While idle the index is 0, so the answer is 1,
// not 0; DownloadMaxCount or IsDone tells whether there is a list.
int AssetbundleManager::DownloadIndex() { return instance ? instance->downloadIndex + 1 : 0; }
int AssetbundleManager::DownloadMaxCount() { return instance ? static_cast<int>(instance->downloadList.size()) : 0; }
std::string AssetbundleManager::DownloadBundleName() {
    return instance && !instance->isDone ? instance->bundleName : Empty();
}
// The initialized flag is set at the very start of Initialize, so with bundles in use it is the
// manifest that decides. During a repeated Initialize the former manifest still counts, and the
// manager stays ready.
bool AssetbundleManager::IsReady() {
    return instance && instance->initialized && (!instance->useAssetbundle || instance->assetBundleManifest);
}
bool AssetbundleManager::IsDone() { return instance && instance->isDone; }
std::string AssetbundleManager::ErrorMessage() { return instance ? instance->errorMessage : Empty(); }
std::shared_ptr<const BundleManifest> AssetbundleManager::Manifest() {
    return IsReady() ? instance->assetBundleManifest : nullptr;
}

std::string AssetbundleManager::HashOf(const std::string& name) const {
    return assetBundleManifest ? assetBundleManifest->GetAssetBundleHash(name) : std::string();
}

// ---- initialization ----

void AssetbundleManager::Initialize(const AssetbundleSettings* settings) {
    if (!instance) {
        Log::Error("not found AssetbundleManager instance");
        return;
    }
    AssetbundleManager& manager = *instance;
    manager.initialized = true;
    if (!manager.useAssetbundle) {
        OnInitialize.Raise(true);
        return;
    }
    // Declared outside the branch because settings, and later info, point into it until the
    // function ends.
    std::optional<AssetbundleSettings> builtIn;
    if (!settings) {
        builtIn = AssetbundleSettings::LoadBuiltIn();
        if (!builtIn) {
            Log::Error("not found AssetbundleSettings");
            return;
        }
        settings = &*builtIn;
    }
    const RuntimePlatform platform = Device::Platform();
    const AssetbundleSettingsInfo* info = settings->GetSettingsInfo(platform);
    if (!info) {
        Log::Error("not found AssetbundleInfo [{}]", AssetbundleSettings::PlatformName(platform));
        return;
    }
    if (manager.useCacheStorage)
        manager.assetbundleInfo = std::make_shared<CacheAssetbundleInfo>();
    else if (info->DownloadUri.find("file://") != std::string::npos)
        manager.assetbundleInfo = std::make_shared<LocalStorageAssetbundleInfo>(&manager, info->DownloadUri);
    else
        manager.assetbundleInfo = std::make_shared<StorageAssetbundleInfo>(&manager);
    // Bundles of the former settings leave the table before the new manifest arrives. On a first
    // run with bundles in use, ClearDownloadList does nothing, since no manifest exists yet. If a
    // list is running, emptying it makes the loop stop after its current entry: the index is then
    // at least 0 and the count is 0.
    manager.assetBundles.clear();
    ClearDownloadList();
    // Both members must be set before the task starts, because the coroutine reads them instead of
    // taking parameters.
    manager.assetBundleUri = info->DownloadUri;
    manager.manifestName = info->ManifestName;
    manager.StartTask(manager.DownloadAssetbundleManifest([](bool success) { OnInitialize.Raise(success); }));
}

// Each stage writes its error into failure, and the opening is skipped once that is set, so all
// paths meet at the single onComplete call at the end. The stages differ only in where the file
// comes from: a local folder, the last stored manifest, or a new download.
Task AssetbundleManager::DownloadAssetbundleManifest(std::function<void(bool)> onComplete) {
    const std::string address = assetBundleUri + "/" + manifestName;
    Log::Info("{}", address);
    std::string failure;
    fs::path file;
    // The name becomes the last part of a file path in each branch below, so it is checked first;
    // a refused name leads to no request and no opened file.
    if (Status safe = CheckSafeFileName(manifestName, "manifest name"); !safe) {
        failure = safe.Error();
    } else if (assetBundleUri.find("file://") != std::string::npos) {
        file = fs::path(WithoutFileScheme(assetBundleUri)) / manifestName;
    } else if (OfflineMode::active) {
        // The manifest of the last run with the network: a download only ever renames a complete
        // file over it, so it is whole.
        file = ManifestFolder() / manifestName;
    } else {
        // Fetched afresh at every initialization; the file only carries the open bundle.
        std::error_code error;
        fs::create_directories(ManifestFolder(), error);
        file = ManifestFolder() / manifestName;
        // Looks at the request once a frame and yields in between, so the main thread keeps
        // running during the transfer.
        auto request = HttpClient::Instance().Download(address, file, AssetbundleTasks::TransferOptions());
        while (!request->IsDone()) co_await NextFrame();
        if (!request->Succeeded()) failure = request->Error();
    }
    if (failure.empty()) {
        auto opening = AssetbundleOperation::Begin();
        co_await AssetbundleTasks::OpenBundleFile(StoredBundleOpening::Start(file), opening);
        if (!opening->assetBundle) {
            failure = opening->errorMessage;
        } else if (auto manifest = BundleManifest::FromBundle(*opening->assetBundle); !manifest) {
            failure = manifest.Error();
        } else {
            // Replaced only after the new bundle was opened and read, so a failed repeat leaves
            // the former manifest in use. Whoever got the old one from Manifest() still holds a
            // valid object.
            assetBundleManifest = std::make_shared<const BundleManifest>(std::move(manifest.Value()));
            manifestBundle = opening->assetBundle;
        }
    }
    const bool result = failure.empty();
    if (!result) {
        errorMessage = failure;
        Log::Error("error download assetbundleManifest : {}", failure);
    }
    onComplete(result);
}

// ---- the download list ----

void AssetbundleManager::ClearDownloadList() {
    // isDone is not touched here: clearing the list does not by itself make a running one count as
    // ended.
    if (!IsReady()) return;
    instance->downloadIndex = 0;
    instance->downloadList.clear();
    instance->errorMessage.clear();
    instance->bundleName.clear();
}

void AssetbundleManager::AddDownloadList(const std::string& name, bool AddtiveDependencies) {
    if (!IsReady()) return;
    Log::Info("############# bundleName : {}", name);
    Log::Info("############# AddtiveDependencies : {}", AddtiveDependencies);
    // Dependencies go in before the bundle that needs them, so they are loaded first. Duplicates
    // are not filtered: if A and B both need C, two calls give C, A, C, B, and the second C is
    // found in the table and passes without a fetch.
    if (AddtiveDependencies && instance->assetBundleManifest) {
        for (const std::string& dependency : instance->assetBundleManifest->GetAllDependencies(name))
            instance->downloadList.push_back(dependency);
    }
    instance->downloadList.push_back(name);
}

bool AssetbundleManager::hasDownloadList(const std::string& name) {
    if (!IsReady()) return false;
    const std::string key = Lower(name);
    for (const std::string& entry : instance->downloadList)
        if (Lower(entry) == key) return true;
    return false;
}

// Uses instance unchecked, so callers test IsReady first in the same condition. A refused start
// returns without calling its completion.
bool AssetbundleManager::RefuseWhileRunning() {
    if (instance->isDone) return false;
    Log::Error("a download list is already running (at {}); another one is not started", instance->bundleName);
    return true;
}

// With bundles not in use, the completion runs before the start call returns, and the list is
// neither worked through nor cleared.
void AssetbundleManager::RunList(ListCompletion onComplete) {
    if (!instance->useAssetbundle) {
        onComplete(true);
        return;
    }
    instance->StartTask(instance->DownloadAllAssetbundle(std::move(onComplete)));
}

void AssetbundleManager::StartDownloadAllAssetbundle() {
    if (!IsReady() || RefuseWhileRunning()) return;
    instance->downloadIndex = 0;
    // When ready, a missing manifest means bundles are not in use; the empty list then goes to
    // RunList, which reports success at once.
    instance->downloadList =
        instance->assetBundleManifest ? instance->assetBundleManifest->GetAllAssetBundles() : std::vector<std::string>();
    RunList(ReportToSlots);
}

// Takes the list as the AddDownloadList calls left it and starts at downloadIndex, which the end
// of the previous list put back to 0.
void AssetbundleManager::StartDownloadAssetbundle() {
    if (!IsReady() || RefuseWhileRunning()) return;
    RunList(ReportToSlots);
}

void AssetbundleManager::StartDownloadAssetbundle(const std::string& name, bool AddtiveDependencies) {
    if (!IsReady() || RefuseWhileRunning()) return;
    ClearDownloadList();
    AddDownloadList(name, AddtiveDependencies);
    RunList(ReportToSlots);
}

void AssetbundleManager::StartDownloadAssetbundle(const std::string& name, bool AddtiveDependencies,
                                                  ListCompletion onComplete) {
    if (!IsReady() || RefuseWhileRunning()) return;
    ClearDownloadList();
    AddDownloadList(name, AddtiveDependencies);
    RunList(std::move(onComplete));
}

// Works through the list in order and stops at the first failure. With three entries and the
// second failing, the index goes from 0 to 1, the third is never fetched, and the completion gets
// false, while the first bundle stays loaded. An empty list ends as a success.
Task AssetbundleManager::DownloadAllAssetbundle(ListCompletion onComplete) {
    bool result = true;
    isDone = false;
    while (downloadIndex < DownloadMaxCount() && result) {
        bundleName = downloadList[static_cast<std::size_t>(downloadIndex)];
        bool entryResult = false;
        // The lambda may refer to entryResult because the local lives in this coroutine's frame,
        // which waits here until the entry has ended.
        co_await DownloadAssetbundle(bundleName, HashOf(bundleName), [&entryResult](bool ok) { entryResult = ok; });
        result = entryResult;
        if (result) ++downloadIndex;
    }
    // The state is idle again before the completion runs, so it may start a new list at once.
    isDone = true;
    // errorMessage is left alone, so the completion can still read the reason, as
    // AssetDownloader::OnFailed does through ErrorMessage().
    downloadIndex = 0;
    downloadList.clear();
    bundleName.clear();
    onComplete(result);
}

// Name and hash are taken by value: the caller passes the member bundleName, which
// ClearDownloadList may empty while this coroutine is suspended. A bundle already in the table is
// reported as a success without asking the strategy.
Task AssetbundleManager::DownloadAssetbundle(std::string name, std::string hash, std::function<void(bool)> OnComplete) {
    bool result = true;
    const std::string key = Lower(name);
    if (!assetBundles.contains(key)) {
        // Held here: a new initialization may replace the strategy while this download runs.
        std::shared_ptr<IAssetbundleInfo> strategy = assetbundleInfo;
        co_await strategy->DownloadAssetbundle(name, hash);
        // A finished strategy without an error is not enough; there must be a bundle too, so the
        // table gets no null entry from here. When the strategy gives no text, the message is made
        // from the name.
        if (strategy->IsDone() && strategy->Error().empty() && strategy->Assetbundle()) {
            assetBundles[key] = strategy->Assetbundle();
        } else {
            errorMessage = strategy->Error().empty() ? "bundle " + name + " could not be opened" : strategy->Error();
            result = false;
            Log::Error("error download assetbundle : {}", errorMessage);
        }
    }
    OnComplete(result);
}

// ---- size checks ----

void AssetbundleManager::CheckAssetbundleSize(const std::string& name, SizeCompletion onComplete) {
    if (!IsReady()) return;
    // No strategy exists when Initialize ran with bundles off; the answer 0 then comes before this
    // call returns.
    if (!instance->assetbundleInfo) {
        onComplete(0);
        return;
    }
    instance->StartTask(instance->CheckBundleSize(name, std::move(onComplete)));
}

Task AssetbundleManager::CheckBundleSize(std::string name, SizeCompletion onComplete) {
    std::shared_ptr<IAssetbundleInfo> strategy = assetbundleInfo;
    // Each check has its own operation object for its result, so overlapping checks do not mix
    // their sizes. The strategy is held locally because a new Initialize may replace the member
    // meanwhile.
    auto check = AssetbundleOperation::Begin();
    co_await strategy->CheckAssetbundleSize(name, HashOf(name), check);
    onComplete(check->assetbundleSize);
}

// ---- loaded bundles and stored versions ----

std::shared_ptr<Bundle> AssetbundleManager::GetAssetBundle(const std::string& name) {
    if (!IsReady()) return nullptr;
    auto found = instance->assetBundles.find(Lower(name));
    return found == instance->assetBundles.end() ? nullptr : found->second;
}

// The closed bundle's entry still makes IsLoadedBundle true and lets a later list skip it. To have
// it fetched or opened again, use UnloadAssetbundle.
void AssetbundleManager::UnloadAsset(const std::string& name, bool) {
    if (!IsReady()) return;
    auto found = instance->assetBundles.find(Lower(name));
    if (found != instance->assetBundles.end() && found->second) found->second->Unload();
}

void AssetbundleManager::UnloadAssetbundle(const std::string& name) {
    if (!IsReady()) return;
    const std::string key = Lower(name);
    // Must come before the erase, since UnloadAsset finds the bundle through the table.
    UnloadAsset(key, true);
    instance->assetBundles.erase(key);
}

void AssetbundleManager::ClearCache() {
    if (IsReady() && instance->assetbundleInfo) instance->assetbundleInfo->ClearCache();
}

// The hash comes from the current manifest, so this addresses the version named there. False also
// covers a manager that is not ready.
bool AssetbundleManager::ClearCachedVersion(const std::string& name) {
    if (!IsReady() || !instance->assetbundleInfo) return false;
    return instance->assetbundleInfo->ClearCachedVersion(name, instance->HashOf(name));
}

bool AssetbundleManager::IsCached(const std::string& name) {
    if (!IsReady() || !instance->assetbundleInfo) return false;
    return instance->assetbundleInfo->IsDownloaded(name, instance->HashOf(name));
}

std::vector<bool> AssetbundleManager::AreCached(const std::vector<std::string>& names) {
    // The answer has one entry per name even when nothing can be looked up, so callers may index
    // it alongside their names.
    if (!IsReady() || !instance->assetbundleInfo) return std::vector<bool>(names.size(), false);
    std::vector<std::pair<std::string, std::string>> versions;
    versions.reserve(names.size());
    for (const std::string& name : names) versions.emplace_back(name, instance->HashOf(name));
    return instance->assetbundleInfo->AreDownloaded(versions);
}

std::optional<std::int64_t> AssetbundleManager::StoredSize(const std::string& name) {
    if (!IsReady() || !instance->assetbundleInfo) return std::nullopt;
    return instance->assetbundleInfo->StoredSize(name, instance->HashOf(name));
}

Status AssetbundleManager::DeleteStored(const std::string& name) {
    if (!IsReady() || !instance->assetbundleInfo) return Fail("bundle " + name + " not deleted: the bundle manager is not ready");
    // A list that was filled but not started does not block the deletion; only a running one does.
    if (!instance->isDone && hasDownloadList(name)) return Fail("bundle " + name + " not deleted: it is being downloaded");
    // The bundle is closed before its stored file is removed. If the removal then fails, the
    // bundle stays unloaded although its file remains.
    UnloadAssetbundle(name);
    if (!IsCached(name)) return {};
    if (!instance->assetbundleInfo->ClearCachedVersion(name, instance->HashOf(name)))
        return Fail("bundle " + name + " not deleted: its stored file could not be removed");
    return {};
}

bool AssetbundleManager::IsLoadedBundle(const std::string& name) {
    // Also true without a manager, because UseAssetbundle is false then; this is what allows the
    // unchecked use of instance below.
    if (!UseAssetbundle()) return true;
    return instance->assetBundles.contains(Lower(name));
}

std::shared_ptr<Bundle> AssetbundleManager::BundleBeingChecked(const std::string& name) {
    if (!IsReady() || !instance->useAssetbundle || instance->isDone || !instance->assetbundleInfo) return nullptr;
    // The strategy is not asked by name, so the running entry's name has to match before its
    // answer can be taken for this bundle.
    if (Lower(instance->bundleName) != Lower(name)) return nullptr;
    return instance->assetbundleInfo->BundleBeingChecked();
}
