/*
 * Runs the application shell from its first scene and checks the long-lived managers, the scene
 * stack, restarts, launcher messages, login without a server and the choice of storage folder.
 * Start registers the scenes, loads the manager scene and steps frames until the intro scene is
 * active; the tests then act on the live manager and step further frames to let scene changes
 * happen. Much of the state is static, such as manager instances, stored preferences and global
 * data. Tests that go through a table of starts therefore reset the engine and write their
 * preferences before every Start.
 */
#include "app/AppManager.h"
#include "app/ConfigPlayerPrefs.h"
#include "bundles/AssetbundleManager.h"
#include "common/GlobalStateData.h"
#include "engine/core/Camera.h"
#include "engine/core/Engine.h"
#include "engine/core/FindObjects.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/media/AudioListener.h"
#include "engine/platform/AndroidBridge.h"
#include "engine/platform/DeviceOverrides.h"
#include "engine/storage/Preferences.h"
#include "launcher/UrlSchemeManager.h"
#include "masterdata/MasterDataLoader.h"
#include "net/WebRequestManager.h"
#include "scenes/SceneRegistry.h"
#include "ui/SoundManager.h"

#include "ShellFixture.h"

namespace {
class ShellTest : public ShellFixture {
protected:
    // Scenes must be registered before the first one is loaded by name. A failed ASSERT leaves
    // this helper alone, and the test body goes on after it.
    void Start(StartOptions options = {}) {
        RegisterScenes(options);
        SceneManager::LoadScene("AppManagerScene", LoadSceneMode::Single);
        ASSERT_TRUE(ReachScene("IntroScene"));
    }

    // Steps frames until the named scene is active and a manager exists, for at most frameLimit
    // frames. It looks at the present state, so it succeeds at once when that scene is already
    // active. After asking for a change to a scene of the same name, run some frames before
    // calling it.
    static bool ReachScene(const std::string& name, int frameLimit = 30) {
        return Engine::RunUntil(
            [&] {
                // There may be no active scene, so the pointer is checked before its name.
                Scene* active = SceneManager::ActiveScene();
                return active && active->Name() == name && AppManager::_instance &&
                       FindObjectsOfType<AudioListener>(IncludeInactive::Yes).size() <= 2 &&
                       Time::FrameCount() > 0;
            },
            frameLimit);
    }

    // Returns a copy, so a list held by a test doesn't follow later scene changes. The bottom of
    // the stack comes first.
    static std::vector<SceneLevel> Stack() { return AppManager::_instance->sceneList; }
};

using Levels = std::vector<SceneLevel>;
}  // namespace

TEST_F(ShellTest, StoredPhaseIsTakenBackOnlyWhenProd) {
    struct Case {
        const char* stored;
        const char* expected;
    };
    // The default phase below is beta, so the dev row is the one that shows a stored phase being
    // passed over: a result of dev would mean it had been taken.
    for (const Case& c : {Case{"prod", "prod"}, Case{"beta", "beta"}, Case{"dev", "beta"}, Case{"", "beta"}}) {
        SCOPED_TRACE(c.stored);
        Engine::Reset();
        // Written after the reset and before Start, because the phase is settled while the manager
        // starts.
        ConfigPlayerPrefs::setString(CONFIGIDX::SERVER_PHASE, c.stored);
        WebRequestManager::defaultPhase = "beta";
        Start();
        EXPECT_EQ(WebRequestManager::instance->phase, c.expected);
    }
}

TEST_F(ShellTest, CreationSetsUpLongLivedManagersAndVersion) {
    Start();
    AppManager* manager = AppManager::_instance;
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(GlobalStateData::version, "v" + Device::VersionText());
    EXPECT_TRUE(Device::IsScreenSleepDisabled());
    EXPECT_FALSE(Device::IsMultiTouchEnabled());
    ASSERT_NE(AssetbundleManager::instance, nullptr);
    EXPECT_EQ(AssetbundleManager::instance->Object().name, "AssetBundleManagaer");
    EXPECT_NE(FindObjectOfType<MasterDataLoader>(), nullptr);
    EXPECT_FALSE(MasterDataLoader::useAssetbundle);
    // The manager must hold the very object found in the scene, since launcher messages are raised
    // on it.
    EXPECT_EQ(manager->schemeManager, FindObjectOfType<UrlSchemeManager>());
    // This manager and the sound manager are components of the application manager's own object,
    // so their instance pointers belong to that object and have to change with it on a restart.
    EXPECT_EQ(manager->GetComponent<WebRequestManager>(), WebRequestManager::instance);
    EXPECT_EQ(manager->GetComponent<SoundManager>(), SoundManager::instance);
    EXPECT_EQ(manager->LauncherIdentificationInfo.identification, "com.fernco.tinyquest.launcher");
    // False means that the start step has ended; until then launcher messages are ignored.
    EXPECT_FALSE(manager->firstRun);
}

TEST_F(ShellTest, SceneStackAndGoingBack) {
    Start();
    EXPECT_EQ(Stack(), (Levels{SceneLevel::AppManagerScene, SceneLevel::IntroScene}));
    AppManager::_instance->NextSceneChange(SceneLevel::Rud_Udi_Songs);
    ASSERT_TRUE(ReachScene("Rud_Udi_Songs"));
    EXPECT_EQ(Stack(), (Levels{SceneLevel::AppManagerScene, SceneLevel::IntroScene, SceneLevel::Rud_Udi_Songs}));

    // Going back must not grow the stack: the songs scene goes, and the intro scene stands there
    // once, not twice.
    AppManager::_instance->BeforeSceneChange();
    ASSERT_TRUE(ReachScene("IntroScene"));
    EXPECT_EQ(AppManager::_instance->GetCurrentScene(), SceneLevel::IntroScene);
    EXPECT_EQ(Stack(), (Levels{SceneLevel::AppManagerScene, SceneLevel::IntroScene}));
}

TEST_F(ShellTest, GoingBackSkipsRepeatsAndStopsAtTheBottom) {
    Start();
    auto* manager = AppManager::_instance;
    manager->PushScene(SceneLevel::IntroScene);
    // This call changes the list. From AppManagerScene, IntroScene, IntroScene it drops both intro
    // entries, as they equal the current scene, then takes off AppManagerScene and returns it,
    // which leaves the list empty.
    EXPECT_EQ(manager->GetBeforeScene(), SceneLevel::AppManagerScene) << "repeats of the current scene are dropped";
    EXPECT_TRUE(manager->sceneList.empty());
    EXPECT_EQ(manager->GetBeforeScene(), SceneLevel::IntroScene) << "an empty stack keeps the current scene";
}

TEST_F(ShellTest, OnlyTheFirstAudioListenerStaysEnabled) {
    RegisterScenes({});
    SceneManager::Register("TwoListeners", [](Scene&) {
        SceneObject::Create("First").AddComponent<AudioListener>();
        SceneObject::Create("Second").AddComponent<AudioListener>();
    });
    SceneManager::LoadScene("AppManagerScene", LoadSceneMode::Single);
    ASSERT_TRUE(ReachScene("IntroScene"));
    // The current scene is set by hand so that the change below goes from the intro scene to
    // itself.
    AppManager::_instance->currentScene = SceneLevel::IntroScene;
    // Registering the name again replaces the builder, so the next load of the intro scene creates
    // two listeners.
    SceneManager::Register("IntroScene", SceneManager::Builder([](Scene&) {
        SceneObject::Create("First").AddComponent<AudioListener>();
        SceneObject::Create("Second").AddComponent<AudioListener>();
    }));
    AppManager::_instance->NextSceneChange(SceneLevel::IntroScene);
    // A fixed number of frames, because ReachScene would accept the old intro scene, which is
    // active under the same name.
    Engine::RunFrames(5);
    // A disabled component on an active object is still found, which is why both listeners are
    // counted although one is off.
    const auto listeners = FindObjectsOfType<AudioListener>();
    ASSERT_EQ(listeners.size(), 2u);
    EXPECT_TRUE(listeners[0]->IsEnabled());
    EXPECT_FALSE(listeners[1]->IsEnabled());
}

TEST_F(ShellTest, RestartKeepsOneOfEachAndReusesSurvivors) {
    Start();
    // These three live outside the manager's object. Their addresses are kept to show that a
    // restart uses the same objects again and doesn't build equal ones.
    AssetbundleManager* bundles = AssetbundleManager::instance;
    MasterDataLoader* loader = FindObjectOfType<MasterDataLoader>();
    UrlSchemeManager* link = FindObjectOfType<UrlSchemeManager>();
    AppManager* first = AppManager::_instance;

    first->ReStartApplication();
    // Checked before a frame has run: the camera has to be there as soon as the restart is asked
    // for, to cover the picture while scenes change. Its culling mask of 0 draws no layer, and
    // depth 100 puts it above cameras of lower depth.
    EXPECT_NE(FindObjectOfType<Camera>(), nullptr);
    bool sawBlackCamera = false;
    for (Camera* camera : FindObjectsOfType<Camera>())
        if (camera->Object().name == "BlackCamera" && camera->depth == 100 && camera->cullingMask == 0) sawBlackCamera = true;
    EXPECT_TRUE(sawBlackCamera);
    // One frame lets the restart begin; without it ReachScene could be satisfied by the old intro
    // scene.
    Engine::RunFrame();
    ASSERT_TRUE(ReachScene("IntroScene"));

    // The old manager is gone by now, so its pointer may be compared but not followed.
    EXPECT_NE(AppManager::_instance, first);
    EXPECT_EQ(FindObjectsOfType<AppManager>().size(), 1u);
    EXPECT_EQ(FindObjectsOfType<WebRequestManager>().size(), 1u);
    EXPECT_EQ(FindObjectsOfType<SoundManager>().size(), 1u);
    EXPECT_EQ(FindObjectsOfType<AssetbundleManager>().size(), 1u);
    EXPECT_EQ(FindObjectsOfType<MasterDataLoader>().size(), 1u);
    EXPECT_EQ(FindObjectsOfType<UrlSchemeManager>().size(), 1u);
    EXPECT_EQ(AssetbundleManager::instance, bundles);
    EXPECT_EQ(FindObjectOfType<MasterDataLoader>(), loader);
    EXPECT_EQ(FindObjectOfType<UrlSchemeManager>(), link);
    EXPECT_EQ(AppManager::_instance->schemeManager, link);
    // The scheme manager outlives the restart, so a handler left by the old manager would make
    // this 2, and a message would reach both.
    EXPECT_EQ(link->sendMassage.Count(), 1u) << "the old manager unsubscribed";
}

TEST_F(ShellTest, AManagerSceneLoadedOverALiveManagerKeepsOneOfEach) {
    struct Case {
        const char* name;
        void (*load)(AppManager&);
    };
    // With the stack at AppManagerScene, IntroScene, going back returns to the manager scene and
    // loads it over a manager that is still alive. The second row asks for two restarts before a
    // frame can carry out the first.
    const Case cases[] = {
        {"going back from the intro", [](AppManager& live) { live.BeforeSceneChange(); }},
        {"two restarts in one frame",
         [](AppManager& live) {
             live.ReStartApplication();
             live.ReStartApplication();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine::Reset();
        Start();
        c.load(*AppManager::_instance);
        Engine::RunFrames(6);
        ASSERT_NE(AppManager::_instance, nullptr);
        EXPECT_FALSE(AppManager::_instance->IsDestroyed());
        // Inactive objects are included, so a duplicate that was merely switched off would be
        // counted as well.
        EXPECT_EQ(FindObjectsOfType<AppManager>(IncludeInactive::Yes).size(), 1u);
        EXPECT_EQ(FindObjectsOfType<SoundManager>(IncludeInactive::Yes).size(), 1u);
        EXPECT_EQ(FindObjectsOfType<WebRequestManager>(IncludeInactive::Yes).size(), 1u);
        // The static pointer has to name the component on the surviving manager, not one from a
        // discarded duplicate.
        EXPECT_EQ(SoundManager::instance, AppManager::_instance->GetComponent<SoundManager>());
        EXPECT_EQ(FindObjectOfType<UrlSchemeManager>()->sendMassage.Count(), 1u);
    }
}

TEST_F(ShellTest, LauncherMessageIsTakenAtStart) {
    // An earlier run left an account and an expiry; a shorter message never keeps that expiry.
    struct Case {
        const char* message;
        const char* loginID;
        const char* storedAccount;
        const char* storedExpiry;
    };
    // Fields are parted by question marks: the name, then the account, then the expiry. With no
    // account field the stored account stays but the login id is empty, and with no expiry field
    // the stored expiry is emptied. An empty message is no message, so the stored 111 is kept.
    for (const Case& c : {Case{"Launcher?acc-42?638000000000000000", "acc-42", "acc-42", "638000000000000000"},
                          Case{"Launcher?acc-7", "acc-7", "acc-7", ""}, Case{"Launcher", "", "old-acc", ""},
                          Case{"", "", "old-acc", "111"}}) {
        SCOPED_TRACE(c.message);
        Engine::Reset();
        ConfigPlayerPrefs::setString(CONFIGIDX::LOGIN_ACCID, "old-acc");
        ConfigPlayerPrefs::setString(CONFIGIDX::SESSIONEXPDATE, "111");
        // Emptied in every row, even when no message comes in, so an old message can't be acted on
        // at the next start.
        ConfigPlayerPrefs::setString(CONFIGIDX::URLSCHEME_MESSAGE, "left over");
        DesktopBridge::SetLaunchMessage(c.message);
        Start();
        EXPECT_EQ(GlobalStateData::loginID, c.loginID);
        EXPECT_EQ(ConfigPlayerPrefs::getString(CONFIGIDX::LOGIN_ACCID), c.storedAccount);
        EXPECT_EQ(ConfigPlayerPrefs::getString(CONFIGIDX::SESSIONEXPDATE), c.storedExpiry);
        EXPECT_EQ(ConfigPlayerPrefs::getString(CONFIGIDX::URLSCHEME_MESSAGE), "");
    }
}

TEST_F(ShellTest, LauncherMessagesDuringTheRun) {
    Start();
    AppManager* first = AppManager::_instance;
    // Set by hand to put the manager back into its start step.
    first->firstRun = true;
    first->schemeManager->sendMassage.Raise(std::string("Launcher?x?1"));
    Engine::RunFrames(3);
    EXPECT_EQ(AppManager::_instance, first) << "ignored before the start step has ended";
    first->firstRun = false;
    first->schemeManager->sendMassage.Raise(std::string(""));
    Engine::RunFrames(3);
    EXPECT_EQ(AppManager::_instance, first) << "an empty message only renews the session";
    // The message arrives between pause and resume, as when another application brings this one to
    // the front, and it is taken up on resuming.
    Engine::ApplicationPause().Raise(true);
    DesktopBridge::SetLaunchMessage("Launcher?y?2");
    Engine::ApplicationPause().Raise(false);
    // The instance may be null between the two managers, so it is checked before it is compared.
    EXPECT_TRUE(Engine::RunUntil([&] { return AppManager::_instance && AppManager::_instance != first; }, 10))
        << "a new message restarts the application";
    ASSERT_TRUE(ReachScene("IntroScene"));
    EXPECT_EQ(GlobalStateData::loginID, "y");
}

TEST_F(ShellTest, StartWithoutServerNeedsABundleFolder) {
    Start(StartOptions{false, true});
    Engine::RunFrames(5);
    EXPECT_FALSE(AppManager::_instance->loginFinish) << "no storage card folder: login does not finish";

    Engine::Reset();
    AssetbundleSettings settings;
    // The entry is made for the device's own platform, so it applies wherever the tests run.
    settings.settingsInfos.push_back({Device::Platform(), "file:///tmp", "manifest"});
    Start(StartOptions{false, true});
    AppManager::_instance->assetbundleSettings = settings;
    // The login task is started again by hand, because the settings are put in place after Start
    // has returned.
    AppManager::_instance->StartTask(AppManager::_instance->EmbeddedLogin());
    Engine::RunFrames(3);
    EXPECT_TRUE(AppManager::_instance->loginFinish);
    ASSERT_TRUE(GlobalStateData::currentProfile.has_value());
    EXPECT_EQ(GlobalStateData::currentProfile->profName, "NewProfile");
    EXPECT_EQ(GlobalStateData::account->currProf, "NewProfile");
    // Without a server to hand out a session, the device identifier takes its place.
    EXPECT_EQ(GlobalStateData::session, Device::UniqueIdentifier());
}

namespace {
// Answers the storage questions from a list filled by the test, keeping its order, so folder
// layouts can be tried without a device.
class FakeBridge : public AndroidBridge {
public:
    struct Dir {
        std::string path;
        bool removable;
        bool emulated;
    };
    std::vector<Dir> dirs;
    std::vector<std::string> GetExternalFilesDirs() override {
        std::vector<std::string> paths;
        for (const auto& d : dirs) paths.push_back(d.path);
        return paths;
    }
    bool IsExternalStorageRemovable(const std::string& path) override { return Find(path).removable; }
    bool IsExternalStorageEmulated(const std::string& path) override { return Find(path).emulated; }
    // Any static call succeeds with an empty string.
    Result<std::string> CallStatic(std::string_view, std::string_view, std::span<const std::string>) override {
        return std::string();
    }
    // An unknown path gets the answers of the first folder, so the list must not be empty when
    // this is called. The reference points into the list and ends with any change that moves its
    // elements.
    const Dir& Find(const std::string& path) const {
        for (const auto& d : dirs)
            if (d.path == path) return d;
        return dirs.front();
    }
};
}  // namespace

TEST_F(ShellTest, StorageCardRootFromTheAndroidBridge) {
    Start();
    struct Case {
        std::vector<FakeBridge::Dir> dirs;
        std::string expected;
    };
    // A removable folder that isn't emulated is preferred, even when it comes second, as in the
    // first row. The emulated one is used when it stands alone, and a folder that is neither gives
    // an empty path. The result is cut before /Android, so a path without that part comes back
    // whole.
    const std::vector<Case> cases{
        {{{"/storage/emulated/0/Android/data/x/files", false, true}, {"/storage/ABCD-EF01/Android/data/x/files", true, false}},
         "/storage/ABCD-EF01"},
        {{{"/storage/emulated/0/Android/data/x/files", false, true}}, "/storage/emulated/0"},
        {{{"/mnt/other/files", true, false}}, "/mnt/other/files"},
        {{{"/x", false, false}}, ""},
    };
    for (const auto& c : cases) {
        FakeBridge bridge;
        bridge.dirs = c.dirs;
        // The bridge is a local of this loop and is registered by address, so it is taken out
        // again before it goes out of scope.
        AndroidBridge::SetCurrent(&bridge);
        EXPECT_EQ(AppManager::_instance->GetSDCardPath(), c.expected);
        AndroidBridge::SetCurrent(nullptr);
    }
}
