// The application manager's download permission with a real bundle manager: reachability, the
// account's cellular setting, bundle use and a bundle really stored, and the Wi-Fi box's way to
// the launcher's settings.
#include "BundleFixture.h"

#include "app/AppManager.h"
#include "common/CommonExtension.h"
#include "common/GlobalStateData.h"
#include "engine/core/SceneManager.h"
#include "engine/platform/DesktopBridge.h"
#include "masterdata/AssetBundleManagerInitializer.h"
#include "scenes/SceneRegistry.h"
#include "ui/MessageBoxPopup.h"
#include "ui/WifiMessageBoxPopup.h"

namespace {
// The store address expected further down spells this id out again, so the two must change
// together.
constexpr const char* launcher = "com.fernco.tinyquest.launcher";

class CanDownloadTest : public BundleFixture {
protected:
    // Leaves a running AppManager whose manifest lists two bundles, "kept" stored and "other" not.
    // The tests read these two names as the stored and the missing case. The base SetUp comes
    // first, and the start scene must have finished its first run before the bundle manager is
    // pointed at the test server.
    void SetUp() override {
        BundleFixture::SetUp();
        GlobalStateData::ResetToDefaults();
        DesktopBridge::TakeLaunchMessage();
        // The empty function takes the place of master-data loading, so the start scene goes on
        // without it; TearDown removes it again.
        AssetBundleManagerInitializer::startMasterDataLoading = [](MasterDataLoader*, const std::string&) {};
        ClearBoxes();
        // The manager of a start without server; its bundle manager is then set up against the
        // test server and stores one bundle.
        RegisterScenes(StartOptions{false, true});
        SceneManager::LoadScene("AppManagerScene", LoadSceneMode::Single);
        // The instance is checked before firstRun because it can still be null while the scene
        // loads.
        ASSERT_TRUE(RunUntil([] { return AppManager::_instance && !AppManager::_instance->firstRun; }));
        Serve("kept", SongBundle("kept"), Fault::None);
        Serve("other", SongBundle("other"), Fault::None);
        PublishManifest();
        // Both switches are set before Initialize, so "kept" goes to the storage folder and not to
        // the engine cache.
        AssetbundleManager::instance->useAssetbundle = true;
        AssetbundleManager::instance->useCacheStorage = false;
        const auto settings = Settings(BundleUri());
        AssetbundleManager::Initialize(&settings);
        ASSERT_TRUE(RunUntil([] { return AssetbundleManager::IsReady(); })) << AssetbundleManager::ErrorMessage();
        AssetDownloader::DownloadOrEnqueue("kept");
        ASSERT_TRUE(LoadedAndIdle("kept"));
        ASSERT_TRUE(AssetbundleManager::IsCached("kept"));
        // The refusals in the tests rest on this: if "other" were stored, cellular use would not
        // matter for it.
        ASSERT_FALSE(AssetbundleManager::IsCached("other"));
    }
    // Undoes the static state that SetUp and the tests changed, before the base fixture goes, so
    // that no handler or account reaches the next test.
    void TearDown() override {
        AssetBundleManagerInitializer::startMasterDataLoading = nullptr;
        ClearBoxes();
        GlobalStateData::ResetToDefaults();
        BundleFixture::TearDown();
    }

    static void ClearBoxes() {
        MessageBoxPopup::message.clear();
        MessageBoxPopup::isMultiButton = false;
        // The tests take an empty handler as the sign that a box was not shown, so handlers of an
        // earlier step have to go.
        MessageBoxPopup::onClickYes = MessageBoxPopup::onClickNo = nullptr;
        WifiMessageBoxPopup::onClickOption = WifiMessageBoxPopup::onClickClose = nullptr;
    }
    // An empty argument leaves no account at all, which differs from an account whose setting is
    // 0.
    static void SetCellular(std::optional<int> useCellular) {
        GlobalStateData::account.reset();
        if (!useCellular) return;
        Account account;
        account.useCellular = *useCellular;
        GlobalStateData::account = account;
    }
    // Runs the action and waits for the restart it asks for.
    static bool RunAndRestart(const Action& action) {
        // A restart shows as another instance. The old pointer is kept for comparison alone and is
        // not dereferenced, so the old manager may already be gone.
        AppManager* asking = AppManager::_instance;
        action();
        return RunUntil([asking] { return AppManager::_instance && AppManager::_instance != asking; });
    }
    static std::string Localized(const char* key) { return CommonExtension::ToLocalizedText(key); }
};

using Launched = std::vector<DeviceOverrides::LaunchedApplication>;
}  // namespace

TEST_F(CanDownloadTest, NetworkCellularSettingBundleUseAndStoredBundles) {
    enum class Box { None, NoNetwork, WiFi };
    struct Case {
        const char* name;
        NetworkReachability network;
        std::optional<int> useCellular;
        bool useAssetbundle;
        const char* bundle;
        bool allowed;
        Box box;
    };
    // Each row changes what decides the answer. Without a network even the stored "kept" is
    // refused, with cellular use allowed, so reachability outranks storage. On cellular with the
    // setting at 0, "kept" passes and "other" does not; a missing account counts like a 0.
    const Case cases[] = {
        {"no network", NetworkReachability::NotReachable, 1, true, "kept", false, Box::NoNetwork},
        {"cellular allowed", NetworkReachability::ReachableViaCarrierDataNetwork, 1, true, "other", true, Box::None},
        {"Wi-Fi", NetworkReachability::ReachableViaLocalAreaNetwork, 0, true, "other", true, Box::None},
        {"bundles not in use", NetworkReachability::ReachableViaCarrierDataNetwork, 0, false, "other", true, Box::None},
        {"stored bundle on cellular", NetworkReachability::ReachableViaCarrierDataNetwork, 0, true, "kept", true, Box::None},
        {"stored bundle, other case", NetworkReachability::ReachableViaCarrierDataNetwork, 0, true, "KEPT", true, Box::None},
        {"cellular not allowed", NetworkReachability::ReachableViaCarrierDataNetwork, 0, true, "other", false, Box::WiFi},
        {"no account yet", NetworkReachability::ReachableViaCarrierDataNetwork, std::nullopt, true, "other", false, Box::WiFi},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearBoxes();
        DeviceOverrides::SetReachability(c.network);
        SetCellular(c.useCellular);
        AssetbundleManager::SetUseAssetbundle(c.useAssetbundle);
        EXPECT_EQ(AppManager::_instance->CanDownload(c.bundle), c.allowed);
        // An empty message means that no message box was shown, which must hold for the Wi-Fi box
        // cases too.
        EXPECT_EQ(MessageBoxPopup::message, c.box == Box::NoNetwork ? Localized("DNS_FAILURE") : "");
        if (c.box == Box::NoNetwork) {
            EXPECT_FALSE(MessageBoxPopup::isMultiButton);
            EXPECT_FALSE(MessageBoxPopup::onClickYes) << "the box only closes";
        }
        // The Wi-Fi box has no message to compare here, so its option handler tells whether it was
        // set up.
        EXPECT_EQ(static_cast<bool>(WifiMessageBoxPopup::onClickOption), c.box == Box::WiFi);
        EXPECT_FALSE(WifiMessageBoxPopup::onClickClose);
    }
    // Leaves the switch on whatever row ends the table.
    AssetbundleManager::SetUseAssetbundle(true);
}

TEST_F(CanDownloadTest, TheWifiBoxOptionLeadsToTheLauncherSettingsOrAsksAboutItsStorePage) {
    DeviceOverrides::SetReachability(NetworkReachability::ReachableViaCarrierDataNetwork);
    SetCellular(0);

    // First half: the launcher is installed, so the option starts it with the argument
    // "Songs?Option" and the application restarts.
    DeviceOverrides::SetInstalledApplications({launcher});
    ASSERT_FALSE(AppManager::_instance->CanDownload("other"));
    ASSERT_TRUE(RunAndRestart(WifiMessageBoxPopup::onClickOption));
    EXPECT_EQ(DeviceOverrides::LaunchedApplications(), (Launched{{launcher, "Songs?Option"}}));

    // Second half, on the manager made by the restart: without the launcher, the option must ask
    // before it opens the store page.
    DeviceOverrides::SetInstalledApplications({});
    DeviceOverrides::SetPlatform(RuntimePlatform::Android);
    // Without this the handler from the first half could pass for one set by the second refusal.
    ClearBoxes();
    ASSERT_FALSE(AppManager::_instance->CanDownload("other"));
    // Called directly and not through RunAndRestart, because this option opens a second box; the
    // restart comes with that box's yes.
    WifiMessageBoxPopup::onClickOption();
    EXPECT_EQ(MessageBoxPopup::message, Localized("LAUNCHER_MOVE_MARKET"));
    EXPECT_TRUE(MessageBoxPopup::isMultiButton);
    EXPECT_FALSE(MessageBoxPopup::onClickNo);
    ASSERT_TRUE(RunAndRestart(MessageBoxPopup::onClickYes));
    EXPECT_EQ(DeviceOverrides::OpenedAddresses(),
              std::vector<std::string>{"market://details?id=com.fernco.tinyquest.launcher"});
    // The one entry is from the first half, as the list is not cleared in between.
    EXPECT_EQ(DeviceOverrides::LaunchedApplications().size(), 1u) << "the missing launcher is not started";
}
