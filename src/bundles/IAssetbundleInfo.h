#pragma once
// A bundle storage strategy: where bundles lie, how one is fetched and opened, how its size is
// learned and how stored versions are removed. The bundle manager chooses one per initialization.
//
// State is kept per operation, not per strategy: a download fills the record that the strategy's
// properties read (the manager shows its progress and size), while a size check fills a record of
// its own that only its caller sees. So a size check started while a bundle downloads (the download
// queue does that) never changes the running download's outcome, and each result reaches its own
// caller.

#include "engine/assets/Bundle.h"
#include "engine/core/Task.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The state of one strategy operation.
struct AssetbundleOperation {
    std::shared_ptr<Bundle> assetBundle;
    float progressValue = 0.0f;
    bool isDone = true;
    std::string errorMessage;
    std::int64_t assetbundleSize = 0;
    // The stored copy opened was not the expected version (torn or replaced), so nothing opened.
    bool notTheVersion = false;
    // The stored copy's archive, open while its version check still reads (see StoredBundleOpening).
    std::shared_ptr<Bundle> bundleBeingChecked;

    // Ends the operation with an error.
    void Fail(std::string message) {
        errorMessage = std::move(message);
        isDone = true;
    }
    static std::shared_ptr<AssetbundleOperation> Begin() {
        auto operation = std::make_shared<AssetbundleOperation>();
        operation->isDone = false;
        return operation;
    }
};

class IAssetbundleInfo {
public:
    virtual ~IAssetbundleInfo() = default;

    // Of the last download.
    float Progress() const { return download->progressValue; }
    bool IsDone() const { return download->isDone; }
    const std::string& Error() const { return download->errorMessage; }
    std::int64_t AssetbundleSize() const { return download->assetbundleSize; }
    const std::shared_ptr<Bundle>& Assetbundle() const { return download->assetBundle; }
    const std::shared_ptr<Bundle>& BundleBeingChecked() const { return download->bundleBeingChecked; }

    // Removes every stored bundle of the strategy.
    virtual void ClearCache() = 0;
    // Removes the stored copy of that version; true when one was removed.
    virtual bool ClearCachedVersion(const std::string& bundleName, const std::string& hash) = 0;
    // Makes that version available and opens it. Parameters by value: the task outlives the call.
    virtual Task DownloadAssetbundle(std::string bundleName, std::string hash) = 0;
    // Learns the bundle's size without fetching it; the outcome goes to `into` only.
    virtual Task CheckAssetbundleSize(std::string bundleName, std::string hash,
                                      std::shared_ptr<AssetbundleOperation> into) = 0;
    // A copy of that version is stored.
    virtual bool IsDownloaded(const std::string& bundleName, const std::string& hash) = 0;
    // IsDownloaded of each (name, hash), in order; a strategy that can answers them all with one
    // look at its store (a catalogue asks for every song at once).
    virtual std::vector<bool> AreDownloaded(const std::vector<std::pair<std::string, std::string>>& versions) {
        std::vector<bool> stored;
        stored.reserve(versions.size());
        for (const auto& [bundleName, hash] : versions) stored.push_back(IsDownloaded(bundleName, hash));
        return stored;
    }
    // The bytes the stored copy of that version takes; nothing when none is stored.
    virtual std::optional<std::int64_t> StoredSize(const std::string& bundleName, const std::string& hash) = 0;

protected:
    // Starts a fresh download record for the properties to read.
    std::shared_ptr<AssetbundleOperation> BeginDownload() {
        download = AssetbundleOperation::Begin();
        return download;
    }

    std::shared_ptr<AssetbundleOperation> download = std::make_shared<AssetbundleOperation>();
};
