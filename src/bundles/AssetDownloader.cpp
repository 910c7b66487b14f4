#include "bundles/AssetDownloader.h"

#include "bundles/AssetbundleManager.h"
#include "bundles/BundleMessages.h"
#include "common/CommonExtension.h"
#include "engine/core/Log.h"
#include "engine/platform/Device.h"

#include <algorithm>
#include <deque>
#include <map>

namespace {
struct QueueState {
    std::deque<std::string> queue;
    std::string currentlyDownloadingFileName;
    bool isDownloading = false;
    std::multimap<std::string, AssetDownloader::LoadedCallback> waiters;

    QueueState() {
        // Bundles are streamed to their files, so there is nothing of ours to give back; the
        // report only helps whoever reads the log.
        Device::OnLowMemory().Add([] { Log::Error("low memory reported by the system"); });
    }
};

QueueState& S() {
    static QueueState state;
    return state;
}

std::int64_t FreeBytes() { return CommonExtension::MegabytesToBytes(Device::FreeMegabytes()); }

bool Holds(const std::deque<std::string>& queue, const std::string& fileName) {
    return std::find(queue.begin(), queue.end(), fileName) != queue.end();
}

// The first entry of the queue that waits: the one being downloaded stays where it is.
std::deque<std::string>::iterator FirstWaiting() {
    auto& queue = S().queue;
    const bool running = S().isDownloading && !queue.empty() && queue.front() == S().currentlyDownloadingFileName;
    return running ? std::next(queue.begin()) : queue.begin();
}

// Tells and forgets the waiters of one file.
void Notify(const std::string& fileName, bool loaded) {
    auto [first, last] = S().waiters.equal_range(fileName);
    std::vector<AssetDownloader::LoadedCallback> told;
    for (auto it = first; it != last; ++it) told.push_back(std::move(it->second));
    S().waiters.erase(first, last);
    for (auto& callback : told)
        if (callback) callback(loaded);
}

// Waiters of a file whose request is gone (not downloading, not queued any more).
void NotifyDropped(const std::string& fileName) {
    if (fileName == S().currentlyDownloadingFileName || Holds(S().queue, fileName)) return;
    Notify(fileName, false);
}

void OnSizeKnown(const std::string& fileName, std::int64_t size) {
    const std::int64_t free = FreeBytes();
    if (free < size) {
        BundleMessages::ShowMessageBox(CommonExtension::ToLocalizedText("STORAGE_CAPACITY"), {});
        NotifyDropped(fileName);
        return;
    }
    S().queue.push_back(fileName);
    AssetDownloader::ShowQueueList();
    if (!S().isDownloading) AssetDownloader::StartDownload();
}

void BeginHead() {
    const std::string head = S().currentlyDownloadingFileName;
    if (!AssetbundleManager::IsReady()) {
        if (AssetbundleManager::instance) AssetbundleManager::instance->errorMessage = "the bundle manager is not ready";
        AssetDownloader::OnFailed();
        return;
    }
    AssetbundleManager::StartDownloadAssetbundle(head, false, [head](bool success) {
        // A report of a download this queue no longer runs (the state was reset) is ignored.
        if (!S().isDownloading || S().currentlyDownloadingFileName != head) return;
        success ? AssetDownloader::OnFinished() : AssetDownloader::OnFailed();
    });
    Log::Info("Start Download Asset budle : {}", head);
}

// Another user's list is running: the manager holds one list at a time, so the head waits for it.
Task StartWhenIdle(std::string head) {
    co_await Until([] { return AssetbundleManager::IsDone(); });
    if (S().isDownloading && S().currentlyDownloadingFileName == head) BeginHead();
}
}  // namespace

void AssetDownloader::DownloadOrEnqueue(const std::string& fileName) {
    if (fileName.empty()) {
        Log::Warning("AssetDownloader.Download : fileName is null or empty.");
        return;
    }
    if (fileName == S().currentlyDownloadingFileName || AssetbundleManager::IsLoadedBundle(fileName) ||
        Holds(S().queue, fileName))
        return;
    if (!AssetbundleManager::IsReady()) {
        Log::Warning("AssetDownloader: the bundle manager is not ready; {} is not requested", fileName);
        NotifyDropped(fileName);
        return;
    }
    if (AssetbundleManager::IsCached(fileName)) {
        // Its current version is stored: nothing to fetch, so no size to weigh against the free
        // space, and no request that a network which never answers could hold for its stall time.
        OnSizeKnown(fileName, 0);
        return;
    }
    AssetbundleManager::CheckAssetbundleSize(fileName, [fileName](std::int64_t size) { OnSizeKnown(fileName, size); });
}

bool AssetDownloader::IsInQueue(const std::string& fileName) { return Holds(S().queue, fileName); }

void AssetDownloader::MoveToFront(const std::string& fileName) {
    auto& queue = S().queue;
    const auto front = FirstWaiting();
    const auto found = std::find(front, queue.end(), fileName);
    if (found == queue.end()) return;
    std::rotate(front, found, std::next(found));
    ShowQueueList();
}

std::string AssetDownloader::CurrentlyDownloadingFileName() { return S().currentlyDownloadingFileName; }

bool AssetDownloader::IsDownloading() { return S().isDownloading; }

void AssetDownloader::StartDownload() {
    if (S().queue.empty()) return;
    S().currentlyDownloadingFileName = S().queue.front();
    S().isDownloading = true;
    if (AssetbundleManager::instance && !AssetbundleManager::IsDone()) {
        AssetbundleManager::instance->StartTask(StartWhenIdle(S().currentlyDownloadingFileName));
        return;
    }
    BeginHead();
}

void AssetDownloader::OnFinished() {
    const std::string finished = S().currentlyDownloadingFileName;
    if (!S().queue.empty() && S().queue.front() == finished) S().queue.pop_front();
    Log::Warning("Finished download using AssetDownloader : {}", finished);
    Log::Warning("free bytes : {}", FreeBytes());
    Log::Warning("AssetbundleManager.AssetbundleSize : {}", AssetbundleManager::AssetbundleSize());
    if (!S().queue.empty()) {
        StartDownload();
    } else {
        S().currentlyDownloadingFileName.clear();
        S().isDownloading = false;
    }
    if (finished != S().currentlyDownloadingFileName && !Holds(S().queue, finished))
        Notify(finished, AssetbundleManager::IsLoadedBundle(finished));
}

void AssetDownloader::OnFailed() {
    const std::string failed = S().currentlyDownloadingFileName;
    Log::Error("Failed download {}, Error : {}", failed, AssetbundleManager::ErrorMessage());
    const std::int64_t free = FreeBytes();
    const std::int64_t size = AssetbundleManager::AssetbundleSize();
    // A stored version that failed to open must not be opened again: the next request downloads it.
    // The file that failed, not the head: after a Reset the head is a file queued since.
    AssetbundleManager::ClearCachedVersion(failed);
    const char* key = free < size ? "STORAGE_CAPACITY" : "DNS_FAILURE";
    BundleMessages::ShowMessageBox(CommonExtension::ToLocalizedText(key), [] { BundleMessages::ReStartApplication(); });
    std::deque<std::string> dropped;
    dropped.swap(S().queue);
    S().currentlyDownloadingFileName.clear();
    S().isDownloading = false;
    Notify(failed, false);
    for (const std::string& fileName : dropped) Notify(fileName, false);
}

void AssetDownloader::Cancel(const std::string& fileName) {
    auto& queue = S().queue;
    const auto removed = std::remove(FirstWaiting(), queue.end(), fileName);
    if (removed == queue.end()) return;
    queue.erase(removed, queue.end());
    Log::Info("Canceled from queue : {}", fileName);
    ShowQueueList();
    NotifyDropped(fileName);
}

void AssetDownloader::Reset() {
    std::deque<std::string> dropped;
    dropped.swap(S().queue);
    for (const std::string& fileName : dropped) NotifyDropped(fileName);
}

void AssetDownloader::ShowQueueList() {
    std::string names;
    for (const std::string& fileName : S().queue) names += fileName + "\t";
    Log::Info("queues : {}", names);
}

std::vector<std::string> AssetDownloader::QueueList() { return {S().queue.begin(), S().queue.end()}; }

void AssetDownloader::NotifyWhenLoaded(const std::string& fileName, LoadedCallback callback) {
    if (!callback) return;
    const bool pending = fileName == S().currentlyDownloadingFileName || Holds(S().queue, fileName);
    if (!pending && AssetbundleManager::IsLoadedBundle(fileName)) {
        callback(true);
        return;
    }
    S().waiters.emplace(fileName, std::move(callback));
}

void AssetDownloader::ResetForTesting() {
    S().queue.clear();
    S().currentlyDownloadingFileName.clear();
    S().isDownloading = false;
    S().waiters.clear();
}
