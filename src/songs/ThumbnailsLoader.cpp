/*
 * Runs one coroutine that waits for its two prerequisites, hands the bundle manager its callbacks
 * and then copies the download progress each frame. The callbacks, not the loop, settle the final
 * state: finished is loaded with progress 1, failed is not loaded with progress 0. That state is
 * static, so it is shared by all instances and outlives the component.
 */
#include "songs/ThumbnailsLoader.h"

#include "bundles/AssetbundleManager.h"
#include "bundles/BundleMessages.h"
#include "common/CommonExtension.h"
#include "engine/core/Log.h"
#include "masterdata/AssetBundleManagerInitializer.h"
#include "masterdata/MasterDataLoader.h"

#include <nlohmann/json.hpp>

void ThumbnailsLoader::OnStart() { StartTask(LoadAtlasBundle()); }

Task ThumbnailsLoader::LoadAtlasBundle() {
    co_await Until([] { return AssetBundleManagerInitializer::IsInitialized(); });
    co_await Until([] { return MasterDataLoader::IsLoaded; });
    // Both callbacks are in place before the download starts, so that even an immediate result
    // reaches them.
    AssetbundleManager::OnFinished = &ThumbnailsLoader::OnFinished;
    AssetbundleManager::OnFailedDownload = &ThumbnailsLoader::OnFailedDownload;
    AssetbundleManager::StartDownloadAssetbundle(thumbnailAtlasBundleName, false);
    while (!AssetbundleManager::IsDone()) {
        downloadingProgress = AssetbundleManager::Progress();
        Log::Info("Downloading progress : {0}", downloadingProgress);
        co_await NextFrame();
    }
}

void ThumbnailsLoader::OnFinished() {
    isLoaded = true;
    downloadingProgress = 1;
    Log::Info("Finished downloadi {0}.", thumbnailAtlasBundleName);
}

void ThumbnailsLoader::OnFailedDownload() {
    isLoaded = false;
    downloadingProgress = 0;
    Log::Error("Failed download {0}, Error : {1}", thumbnailAtlasBundleName, AssetbundleManager::ErrorMessage());
    BundleMessages::ShowMessageBox(CommonExtension::ToLocalizedText("DNS_FAILURE"),
                                   [] { BundleMessages::ReStartApplication(); });
}

void ThumbnailsLoader::Describe(nlohmann::ordered_json& out) const {
    out["IsLoaded"] = isLoaded;
    out["DownloadingProgress"] = downloadingProgress;
}

void ThumbnailsLoader::ResetForTesting() {
    isLoaded = false;
    downloadingProgress = 0;
}
