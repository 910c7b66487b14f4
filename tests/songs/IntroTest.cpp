// The real intro scene on the real application manager, headless and frame by frame: the test
// sets the start-up flags itself, the preload comes from a bundle server on loopback, and the
// buttons are pressed through the real pointer path.

#include "app/AppManager.h"
#include "app/CommonExtension.h"
#include "app/GlobalStateData.h"
#include "app/IntroManager.h"
#include "engine/automation/AutomationServer.h"
#include "engine/automation/PointerActions.h"
#include "engine/core/FindObjects.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/media/AudioOutput.h"
#include "engine/platform/DesktopBridge.h"
#include "engine/platform/Display.h"
#include "engine/platform/Renderer.h"
#include "engine/storage/Preferences.h"
#include "engine/widgets/Image.h"
#include "masterdata/LocalizedTextManager.h"
#include "masterdata/MasterDataLoader.h"
#include "scenes/SceneRegistry.h"
#include "ui/BackButtonKeyBinding.h"
#include "ui/LoadingPopup.h"
#include "ui/MessageBoxPopup.h"

#include "bundles/BundleFixture.h"

#include <cstdlib>

namespace {
// Stands in for the favourites store: the intro must put exactly one on the manager's object.
class FavoritesStandIn : public Component {};

class IntroTest : public BundleFixture {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        BundleFixture::SetUp();
        AudioOutput::Close();
        Preferences::CloseInstance();
        GlobalStateData::ResetToDefaults();
        DesktopBridge::TakeLaunchMessage();
        DeviceOverrides::SetReachability(NetworkReachability::ReachableViaLocalAreaNetwork);
        // Failure boxes are the popup's own here: the intro shows them through it.
        BundleMessages::SetShowMessageBox({});
        BundleMessages::SetReStartApplication({});
        BackButtonKeyBinding::backButtonStack.clear();
        MessageBoxPopup::onClickYes = MessageBoxPopup::onClickNo = nullptr;
        MessageBoxPopup::message.clear();
        LoadingPopup::onLoadedAction = nullptr;
        LocalizedTextManager::SetLanguage(LocalizedTextManager::English);
        MasterDataLoader::IsLoaded = false;
        CommonIntroManager::ResetForTesting();
        AssetBundleManagerInitializer::startMasterDataLoading = [](MasterDataLoader*, const std::string&) {};
        IntroManager::addFavoritesSaver = &IntroManager::AddOnce<FavoritesStandIn>;
        renderer = Renderer::CreateOffscreen(1280, 720);
        Display::Set(renderer.get(), nullptr);
        RegisterScenes(StartOptions{});
        Serve("thumbnailatlas", MakeBundle({{"thumbnailatlas.json", {}, "{}"}}), Fault::None);
    }
    void TearDown() override {
        BundleFixture::TearDown();
        Display::Set(nullptr, nullptr);
        AssetBundleManagerInitializer::startMasterDataLoading = nullptr;
        IntroManager::addFavoritesSaver = nullptr;
        MasterDataLoader::IsLoaded = false;
        CommonIntroManager::ResetForTesting();
        Preferences::CloseInstance();
        GlobalStateData::ResetToDefaults();
    }

    // The application starts and reaches its intro; no flag is set yet.
    void StartApplication() {
        SceneManager::LoadScene("AppManagerScene", LoadSceneMode::Single);
        ASSERT_TRUE(RunUntil([] { return IntroManager::_instance != nullptr && Active("IntroCanvas"); }));
    }
    void InitializeBundles() {
        PublishManifest();
        const auto settings = Settings(BundleUri());
        AssetbundleManager::Initialize(&settings);
        ASSERT_TRUE(RunUntil([] { return AssetBundleManagerInitializer::IsInitialized(); }));
    }
    static void LoadMasterData() { MasterDataLoader::IsLoaded = true; }
    static void FinishLogin() { AppManager::_instance->loginFinish = true; }
    void SetEveryFlag() {
        InitializeBundles();
        LoadMasterData();
        FinishLogin();
    }

    static bool Active(const std::string& path) {
        SceneObject* object = AutomationServer::FindByPath(path);
        return object && object->IsActiveInHierarchy();
    }
    static float Fill() { return AutomationServer::FindByPath("IntroCanvas/Loading/LoadingBar")->GetComponent<Image>()->fillAmount; }
    static bool SceneIs(const std::string& name) {
        Scene* active = SceneManager::ActiveScene();
        return active && active->Name() == name && active->IsLoaded();
    }
    static bool Loaded(const std::string& scene) {
        for (Scene* s : SceneManager::AllScenes())
            if (s->IsLoaded() && s->Name() == scene) return true;
        return false;
    }
    static void Click(const std::string& path) {
        const Status status = PointerActions::Click(path);
        ASSERT_TRUE(status.IsOk()) << status.Error();
    }
    // Frames enough for anything the intro would do unasked to show.
    static void Idle() { Engine::RunFrames(30); }

    std::unique_ptr<Renderer> renderer;
};

constexpr const char* tap = "IntroCanvas/TaptoStart";
constexpr const char* boxYes = "MessagePopup/Panel/OneButtonGroup/YesButton";
}  // namespace

TEST_F(IntroTest, EachStartUpFlagHoldsTheIntroUntilItIsSet) {
    enum class Flag { Bundles, MasterData, Login };
    for (Flag missing : {Flag::Bundles, Flag::MasterData, Flag::Login}) {
        SCOPED_TRACE(static_cast<int>(missing));
        Engine::Reset();
        AssetBundleManagerInitializer::ResetForTesting();
        MasterDataLoader::IsLoaded = false;
        CommonIntroManager::ResetForTesting();
        StartApplication();
        if (missing != Flag::Bundles) InitializeBundles();
        if (missing != Flag::MasterData) LoadMasterData();
        if (missing != Flag::Login) FinishLogin();
        Idle();
        EXPECT_FALSE(AssetbundleManager::IsLoadedBundle("thumbnailatlas"));
        EXPECT_FALSE(Active(tap));
        EXPECT_TRUE(Active("IntroCanvas/Loading"));
        EXPECT_EQ(Fill(), 0);

        if (missing == Flag::Bundles) InitializeBundles();
        if (missing == Flag::MasterData) LoadMasterData();
        if (missing == Flag::Login) FinishLogin();
        ASSERT_TRUE(RunUntil([] { return Active(tap); }));
        EXPECT_TRUE(AssetbundleManager::IsLoadedBundle("thumbnailatlas"));
        EXPECT_EQ(Fill(), 1);
        EXPECT_FALSE(Active("IntroCanvas/Loading"));
    }
}
