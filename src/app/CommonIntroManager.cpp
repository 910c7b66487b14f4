#include "app/CommonIntroManager.h"

#include "app/AppManager.h"
#include "bundles/AssetbundleManager.h"
#include "common/CommonExtension.h"
#include "common/OfflineMode.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/Device.h"
#include "engine/widgets/Image.h"
#include "masterdata/AssetBundleManagerInitializer.h"
#include "masterdata/MasterDataLoader.h"
#include "ui/MessageBoxPopup.h"

#include <functional>

namespace {
// An object that is unset or already gone is skipped, so a scene may leave out any of them.
void Show(const WeakRef<SceneObject>& object, bool shown) {
    if (SceneObject* target = object.Get()) target->SetActive(shown);
}

// Without a live manager the login counts as unfinished, and the wait simply goes on.
bool LoginFinished() { return AppManager::_instance && AppManager::_instance->loginFinish; }

// The preload that failed, until the restart its box offers: the sequence stops there.
bool preloadFailed = false;
}  // namespace

void CommonIntroManager::OnCreate() {
    Show(videoObj, firstRun);
    Show(loadingObj, firstRun);
    Show(connectLoadingObj, !firstRun);
    Show(taptoStart, false);
}

void CommonIntroManager::OnStart() {
    SetFill(0);
    if (!OfflineMode::active && Device::Reachability() == NetworkReachability::NotReachable) {
        const std::function<void()> restart = [] {
            if (AppManager::_instance) AppManager::_instance->ReStartApplication();
        };
        MessageBoxPopup::ShowNetworkFailure(CommonExtension::ToLocalizedText("DNS_FAILURE"), Action(restart));
        return;
    }
    StartTask(GoToNextSceneWhenEverythingIsLoaded(nullptr));
}

Task CommonIntroManager::GoToNextSceneWhenEverythingIsLoaded(Action onFinished) {
    // These conditions are polled states, so one that comes true early is not missed. The preload
    // comes after them because it uses the bundle manager.
    co_await Until([] { return AssetBundleManagerInitializer::IsInitialized(); });
    co_await Until([] { return MasterDataLoader::IsLoaded; });
    co_await Until([] { return LoginFinished(); });
    co_await PreLoadResources();
    // Behind the failure box nothing moves on: its confirmation restarts the application.
    if (preloadFailed) co_return;
    if (onFinished)
        onFinished();
    else
        SetIntroState();
}

Task CommonIntroManager::PreLoadResources() {
    preloadFailed = false;
    if (preloadResourceNames.empty()) {
        co_await NextFrame();
        SetFill(1);
        co_return;
    }
    AssetbundleManager::ClearDownloadList();
    // Without the network only what is stored can come.
    for (const std::string& name : preloadResourceNames)
        if (!OfflineMode::active || AssetbundleManager::IsCached(name)) AssetbundleManager::AddDownloadList(name, false);
    AssetbundleManager::OnFailedDownload = &CommonIntroManager::OnPreloadFailed;
    AssetbundleManager::StartDownloadAssetbundle();
    while (!AssetbundleManager::IsDone()) {
        const float count = static_cast<float>(AssetbundleManager::DownloadMaxCount());
        if (count > 0)
            GrowFill(AssetbundleManager::Progress() / count +
                     static_cast<float>(AssetbundleManager::DownloadIndex() - 1) / count);
        co_await NextFrame();
    }
    co_await NextFrame();
    SetFill(1);
}

// Blames storage when the free space is below the bundle size, and the network otherwise. Being
// static, it leaves its result in preloadFailed for the waiting task to read.
void CommonIntroManager::OnPreloadFailed() {
    preloadFailed = true;
    const std::int64_t freeBytes = CommonExtension::MegabytesToBytes(Device::FreeMegabytes());
    ShowFailureAndRestart(freeBytes < AssetbundleManager::AssetbundleSize() ? "STORAGE_CAPACITY" : "DNS_FAILURE");
}

void CommonIntroManager::ShowFailureAndRestart(const std::string& key) {
    const std::function<void()> restart = [] {
        // The manager is looked up on confirmation, not when the box opens, as it may have changed
        // by then.
        if (AppManager::_instance) AppManager::_instance->ReStartApplication();
    };
    MessageBoxPopup::ShowMessageBox(CommonExtension::ToLocalizedText(key), Action(restart));
}

void CommonIntroManager::SetIntroState() {
    // After a restart there is no tap to wait for, so the tap's handler is called directly.
    if (!firstRun) {
        OnclickTaptoStart();
        return;
    }
    Show(loadingObj, false);
    Show(taptoStart, true);
}

void CommonIntroManager::OnclickTaptoStart() {
    // GoToNextScene still sees the first run: it decides on the loading popup by it.
    GoToNextScene();
    firstRun = false;
}

void CommonIntroManager::VideoPlayerEnd() {
    ++videoEndsReported;
    Log::Info("intro video ended");
}

void CommonIntroManager::SetFill(float amount) {
    if (Image* bar = loadingBar.Get()) bar->SetFillAmount(amount);
}

// An entry's progress starts again when it moves from its transfer to opening the bundle: the bar
// keeps what it has shown, so a family never sees it step back.
void CommonIntroManager::GrowFill(float amount) {
    if (Image* bar = loadingBar.Get(); bar && amount > bar->fillAmount) bar->SetFillAmount(amount);
}

void CommonIntroManager::Describe(nlohmann::ordered_json& out) const {
    out["IsFirstRun"] = firstRun;
    out["preloadResourceNames"] = preloadResourceNames;
    out["videoEndsReported"] = videoEndsReported;
}
