// The launcher's session expiry, the ways out to the launcher or the store, and the launcher
// buttons, on a manager started without server (nothing contacts a network here).
#include "BuildSettings.h"
#include "app/AppManager.h"
#include "app/ConfigPlayerPrefs.h"
#include "app/SessionExpiry.h"
#include "common/CommonExtension.h"
#include "common/GlobalStateData.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/DesktopBridge.h"
#include "engine/platform/DeviceOverrides.h"
#include "engine/widgets/Button.h"
#include "scenes/SceneRegistry.h"
#include "ui/MessageBoxPopup.h"
#include "ui/YesNoPopupAttacher.h"

#include "ShellFixture.h"

#include <string>
#include <vector>

namespace {
constexpr const char* launcher = "com.fernco.tinyquest.launcher";
// The moment the tests take as now. Expiry dates are written as offsets from it, so results don't
// depend on the real clock.
constexpr std::int64_t instant = 638'000'000'000'000'000;

using Launched = std::vector<DeviceOverrides::LaunchedApplication>;
using Addresses = std::vector<std::string>;

// Holds the clock still and empties the message box around every test. Both are static and would
// otherwise carry over from one test to the next.
class LauncherHandOffsTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        SessionExpiry::now = [] { return instant; };
        ClearBox();
    }
    void TearDown() override {
        SessionExpiry::now = nullptr;
        ClearBox();
        ShellFixture::TearDown();
    }

    // Called between table rows as well, so a message or an answer from one row can't pass for the
    // result of the next.
    static void ClearBox() {
        MessageBoxPopup::message.clear();
        MessageBoxPopup::isMultiButton = false;
        MessageBoxPopup::onClickYes = MessageBoxPopup::onClickNo = nullptr;
    }

    // A start without server: the login stays unfinished until the test finishes it.
    static AppManager& Start() {
        // The reset lets a test start several times within one table. What a start depends on,
        // such as preferences, platform and launch message, must be set before this call. EXPECT
        // is used because ASSERT can't stand in a function that returns a value.
        Engine::Reset();
        RegisterScenes(StartOptions{false, true});
        SceneManager::LoadScene("AppManagerScene", LoadSceneMode::Single);
        EXPECT_TRUE(Engine::RunUntil([] { return AppManager::_instance && !AppManager::_instance->firstRun; }, 10));
        return *AppManager::_instance;
    }

    // Replaces the whole list of installed applications, so false also takes back an earlier true.
    static void InstallLauncher(bool installed) {
        DeviceOverrides::SetInstalledApplications(installed ? std::vector<std::string>{launcher} : std::vector<std::string>{});
    }

    // Confirms the box shown and waits for the restart it asks for.
    static bool ConfirmAndRestart() {
        // Remembered before the answer, since the answer replaces the manager. The yes handler
        // must be set when this is called.
        AppManager* asking = AppManager::_instance;
        MessageBoxPopup::onClickYes();
        return Engine::RunUntil([asking] { return AppManager::_instance && AppManager::_instance != asking; }, 10);
    }

    static std::string Localized(const char* key) { return CommonExtension::ToLocalizedText(key); }
};
}  // namespace

TEST_F(LauncherHandOffsTest, SessionExpiryFromTheLauncherMessage) {
    // An earlier run stored an expired date; a message without field 2 empties it, no message keeps it.
    const std::string past = std::to_string(instant - 10'000'000), now = std::to_string(instant),
                      future = std::to_string(instant + 1);
    struct Case {
        std::string message;
        bool launcherInstalled;
        bool expired;
    };
    // Nothing expires without the launcher, even with a date in the past. A field that is no
    // usable date never expires either: a word, a number of twenty nines that overflows 64 bits,
    // or -5, although that lies before now. The empty message keeps the stored past date, so that
    // row expires when the launcher is installed.
    const Case cases[] = {
        {"Launcher?acc?" + past, true, true},
        {"Launcher?acc?" + now, true, true},
        {"Launcher?acc?" + future, true, false},
        {"Launcher?acc?" + past, false, false},
        {"Launcher?acc?" + now, false, false},
        {"Launcher?acc?" + future, false, false},
        {"Launcher?acc?yesterday", true, false},
        {"Launcher?acc?99999999999999999999", true, false},
        {"Launcher?acc?3155378976000000000", true, false},
        {"Launcher?acc?-5", true, false},
        {"Launcher?acc", true, false},
        {"Launcher", true, false},
        {"", true, true},
        {"", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message + (c.launcherInstalled ? " (launcher installed)" : " (no launcher)"));
        ClearBox();
        // Stored anew for every row, because the start before may have overwritten or emptied it.
        ConfigPlayerPrefs::setString(CONFIGIDX::SESSIONEXPDATE, past);
        InstallLauncher(c.launcherInstalled);
        DesktopBridge::SetLaunchMessage(c.message);
        AppManager& manager = Start();
        manager.LoginFinish();
        // An expired session stops the login from finishing and shows the box instead.
        EXPECT_EQ(manager.loginFinish, !c.expired);
        EXPECT_EQ(MessageBoxPopup::message, c.expired ? Localized("SESSION_EXPIRE") : "");
        if (c.expired) {
            EXPECT_FALSE(MessageBoxPopup::isMultiButton);
        }
    }
}

TEST_F(LauncherHandOffsTest, ConfirmingTheExpiryHandsLoginToTheLauncherAndRestarts) {
    // Equal to the fixed clock, so it counts as expired.
    ConfigPlayerPrefs::setString(CONFIGIDX::SESSIONEXPDATE, std::to_string(instant));
    InstallLauncher(true);
    Start().LoginFinish();
    ASSERT_TRUE(MessageBoxPopup::onClickYes);
    ASSERT_TRUE(ConfirmAndRestart());
    EXPECT_EQ(DeviceOverrides::LaunchedApplications(), (Launched{{launcher, "Songs?Login"}}));
}

TEST_F(LauncherHandOffsTest, LauncherButtonsAskThenLeaveForTheLauncherOrItsStorePage) {
    struct Case {
        RuntimePlatform platform;
        bool launcherInstalled;
        Launched launched;
        Addresses opened;
    };
    // An installed launcher is started, and no address is opened. Without it the platform decides:
    // Android and iPhone open a store page, and Linux has none to open.
    const Case cases[] = {
        {RuntimePlatform::LinuxPlayer, true, {{launcher, "Songs?Profile"}}, {}},
        {RuntimePlatform::Android, true, {{launcher, "Songs?Profile"}}, {}},
        {RuntimePlatform::LinuxPlayer, false, {}, {}},
        {RuntimePlatform::Android, false, {}, {"market://details?id=com.fernco.tinyquest.launcher"}},
        {RuntimePlatform::IPhonePlayer, false, {}, {BuildSettings::LauncherAppStoreUri}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.platform)) + (c.launcherInstalled ? " installed" : " missing"));
        // Clears what the row before recorded and the platform it chose, so it has to come before
        // SetPlatform.
        DeviceOverrides::Reset();
        DeviceOverrides::SetPlatform(c.platform);
        InstallLauncher(c.launcherInstalled);
        ClearBox();
        // Comes before the button is created, because starting resets the engine.
        Start();
        auto& buttonObject = SceneObject::Create("ProfileButton");
        auto& button = buttonObject.AddComponent<Button>();
        auto& attacher = buttonObject.AddComponent<YesNoPopupAttacher>();
        attacher.text = "kid_lock_profile";
        attacher.schemeMsgType = SchemeMsgType::Profile;

        button.Press();
        EXPECT_EQ(MessageBoxPopup::message,
                  c.launcherInstalled ? Localized("kid_lock_profile") : Localized("LAUNCHER_MOVE_MARKET"));
        EXPECT_TRUE(MessageBoxPopup::isMultiButton);
        EXPECT_FALSE(MessageBoxPopup::onClickNo) << "the other button only closes";
        EXPECT_TRUE(DeviceOverrides::LaunchedApplications().empty()) << "nothing leaves before the answer";
        // The restart follows the answer in every row, even on Linux without the launcher, where
        // nothing was started or opened.
        ASSERT_TRUE(ConfirmAndRestart());
        EXPECT_EQ(DeviceOverrides::LaunchedApplications(), c.launched);
        EXPECT_EQ(DeviceOverrides::OpenedAddresses(), c.opened);
    }
}

TEST_F(LauncherHandOffsTest, OpenMarketOpensThisApplicationsStorePagePerPlatform) {
    struct Case {
        RuntimePlatform platform;
        Addresses opened;
    };
    // Android names this application's own page, not the launcher's, and iPhone takes the address
    // from the global data.
    const Case cases[] = {
        {RuntimePlatform::Android, {"market://details?id=com.fernco.tinyquest.pobo_songs"}},
        {RuntimePlatform::IPhonePlayer, {GlobalStateData::app_store_uri}},
        {RuntimePlatform::LinuxPlayer, {}},
    };
    for (const Case& c : cases) {
        // Opened addresses are recorded across calls, so they are cleared before each platform is
        // tried.
        DeviceOverrides::Reset();
        DeviceOverrides::SetPlatform(c.platform);
        Start().OpenMarket();
        EXPECT_EQ(DeviceOverrides::OpenedAddresses(), c.opened) << static_cast<int>(c.platform);
    }
}
