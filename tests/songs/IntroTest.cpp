// The real intro scene on the real application manager, headless and frame by frame: the test
// sets the start-up flags itself, the preload comes from a bundle server on loopback, and the
// buttons are pressed through the real pointer path.

#include "app/AppManager.h"
#include "app/IntroManager.h"
#include "bundles/Resources.h"
#include "common/CommonExtension.h"
#include "common/GlobalStateData.h"
#include "engine/automation/AutomationServer.h"
#include "engine/automation/PointerActions.h"
#include "engine/core/FindObjects.h"
#include "engine/core/Input.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/media/AudioOutput.h"
#include "engine/media/VideoPlayer.h"
#include "engine/platform/DesktopBridge.h"
#include "engine/platform/Display.h"
#include "engine/platform/Renderer.h"
#include "engine/storage/Preferences.h"
#include "engine/widgets/Image.h"
#include "masterdata/LocalizedTextManager.h"
#include "masterdata/MasterDataLoader.h"
#include "scenes/SceneRegistry.h"
#include "songs/FavoritesSaver.h"
#include "songs/UnloadLoadingImage.h"
#include "ui/BackButtonKeyBinding.h"
#include "ui/LoadingPopup.h"
#include "ui/MessageBoxPopup.h"

#include "bundles/BundleFixture.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace {
// Stands in for the favourites store: the intro must put exactly one on the manager's object.
class FavoritesStandIn : public Component {};

// SetUp loads no scene. A test first arranges what the server offers, the network and the clip,
// then calls StartApplication, and only afterwards changes the preload list or sets flags, because
// those live on the managers that the start creates.
class IntroTest : public BundleFixture {
protected:
    void SetUp() override {
        // The last argument 0 keeps a value the environment already has, so a run can pick another
        // driver from outside. Both variables have to be in place before SDL opens a display or a
        // sound device.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        BundleFixture::SetUp();
        // Singletons and static members outlive a test within one process, so their state is put
        // back here before the test as well as after it in TearDown.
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
        // The loader is replaced by a function that does nothing, so this start-up flag changes
        // when the test calls LoadMasterData and not when some load happens to finish.
        AssetBundleManagerInitializer::startMasterDataLoading = [](MasterDataLoader*, const std::string&) {};
        IntroManager::addFavoritesSaver = &IntroManager::AddOnce<FavoritesStandIn>;
        // ScreenshotsOfTheIntro reads a pixel near the middle of this size: 640 is half of 1280,
        // and 400 lies just below half of 720. Another size needs another pixel there.
        renderer = Renderer::CreateOffscreen(1280, 720);
        Display::Set(renderer.get(), nullptr);
        // No family server: the test finishes the login itself (the local login waits for a card folder).
        RegisterScenes(StartOptions{false, true});
        // This intact bundle is what the preload fetches unless a test changes
        // preloadResourceNames. The failure test serves the same name again with its own fault.
        Serve("thumbnailatlas", MakeBundle({{"thumbnailatlas.json", {}, "{}"}}), Fault::None);
        Resources::SetBuiltInFolder(BuiltIn());
        ShipIntroClip("three-seconds.mp4");
    }
    // The display holds a bare pointer to the renderer, which the fixture owns. It is cleared here
    // while the renderer still exists, since members are destroyed only after TearDown has
    // returned.
    void TearDown() override {
        Resources::SetBuiltInFolder({});
        BundleFixture::TearDown();
        Display::Set(nullptr, nullptr);
        AssetBundleManagerInitializer::startMasterDataLoading = nullptr;
        IntroManager::addFavoritesSaver = &IntroManager::AddOnce<FavoritesSaver>;
        MasterDataLoader::IsLoaded = false;
        CommonIntroManager::ResetForTesting();
        Preferences::CloseInstance();
        GlobalStateData::ResetToDefaults();
    }

    fs::path BuiltIn() const { return root / "resources"; }
    // The built-in intro clip: a copy of one of the test clips, none, or bytes that are no video.
    void ShipIntroClip(const std::string& testClip) const {
        const auto target = BuiltIn() / "Intro" / "IntroVideo.mp4";
        fs::create_directories(target.parent_path());
        // SetUp has already put the three-second clip at this path, so a test that ships another
        // one needs overwrite_existing. Without it copy_file throws because the target exists.
        fs::copy_file(fs::path(SONGS_SONG_CLIPS) / testClip, target, fs::copy_options::overwrite_existing);
    }
    void ShipNoIntroClip() const { fs::remove(BuiltIn() / "Intro" / "IntroVideo.mp4"); }
    // The file exists and has 4096 bytes, so opening it fails on its content and not on its
    // absence. The stream creates no folders: it relies on SetUp's ShipIntroClip having made this
    // one.
    void ShipBrokenIntroClip() const { std::ofstream(BuiltIn() / "Intro" / "IntroVideo.mp4") << std::string(4096, 'x'); }

    // The result of the lookup is used unchecked, so call this only while the intro scene is
    // loaded. The object may be inactive: LaterIntrosGoStraightOnAndTheStoreIsAddedOnce asks the
    // player after seeing that IntroVideo is hidden.
    static VideoPlayer& IntroPlayer() {
        return *AutomationServer::FindByPath("IntroCanvas/IntroVideo")->GetComponent<VideoPlayer>();
    }
    // A count and not a yes or no, so that a second report of the same end shows up as 2.
    static int VideoEnds() { return IntroManager::_instance->VideoEndsReported(); }

    // The application starts and reaches its intro; no flag is set yet.
    void StartApplication() {
        SceneManager::LoadScene("AppManagerScene", LoadSceneMode::Single);
        // Both conditions are needed, because the tests go on to use the manager's instance and
        // paths below the canvas. A failed ASSERT returns from this helper only, not from the test
        // that called it.
        ASSERT_TRUE(RunUntil([] { return IntroManager::_instance != nullptr && Active("IntroCanvas"); }));
    }
    // Runs frames until the bundle manager is ready. The tests register their bundles with Serve
    // before they come here, as the manifest is published at this point.
    void InitializeBundles() {
        PublishManifest();
        const auto settings = Settings(BundleUri());
        AssetbundleManager::Initialize(&settings);
        ASSERT_TRUE(RunUntil([] { return AssetBundleManagerInitializer::IsInitialized(); }));
    }
    static void LoadMasterData() { MasterDataLoader::IsLoaded = true; }
    // The flag belongs to the manager object, so StartApplication must have run, and a manager
    // made by a restart starts with its own.
    static void FinishLogin() { AppManager::_instance->loginFinish = true; }
    // Only InitializeBundles runs frames. The other two flags are set between frames, so the
    // preload cannot begin before the caller's next wait, and a list changed just before this call
    // is the one that is fetched.
    void SetEveryFlag() {
        InitializeBundles();
        LoadMasterData();
        FinishLogin();
    }

    // False means either inactive or not there at all, so a misspelt path passes an EXPECT_FALSE.
    // Where that matters, as with the catalogue's cover, the test also asserts that FindByPath
    // finds the object.
    static bool Active(const std::string& path) {
        SceneObject* object = AutomationServer::FindByPath(path);
        return object && object->IsActiveInHierarchy();
    }
    static float Fill() { return AutomationServer::FindByPath("IntroCanvas/Loading/LoadingBar")->GetComponent<Image>()->fillAmount; }
    // The name alone is not enough: the scene must also have finished loading before its objects
    // can be looked up. With no active scene the answer is false.
    static bool SceneIs(const std::string& name) {
        Scene* active = SceneManager::ActiveScene();
        return active && active->Name() == name && active->IsLoaded();
    }
    // Unlike SceneIs this looks through all scenes, so it also finds a popup that is loaded
    // without being the active scene.
    static bool Loaded(const std::string& scene) {
        for (Scene* s : SceneManager::AllScenes())
            if (s->IsLoaded() && s->Name() == scene) return true;
        return false;
    }
    // A click that cannot be made fails here with its reason, instead of showing up later as a
    // wait that times out.
    static void Click(const std::string& path) {
        const Status status = PointerActions::Click(path);
        ASSERT_TRUE(status.IsOk()) << status.Error();
    }
    // Frames enough for anything the intro would do unasked to show.
    static void Idle() { Engine::RunFrames(30); }

    std::unique_ptr<Renderer> renderer;
};

constexpr const char* tap = "IntroCanvas/TaptoStart";
// The tests take this button being active as the sign that the message box is up, then press it to
// confirm.
constexpr const char* boxYes = "MessagePopup/Panel/OneButtonGroup/YesButton";
}  // namespace

// Each round holds back one flag and sets the other two. Nothing may move until the last flag
// arrives, and that flag alone must then be enough to bring the intro to its tap.
TEST_F(IntroTest, EachStartUpFlagHoldsTheIntroUntilItIsSet) {
    enum class Flag { Bundles, MasterData, Login };
    for (Flag missing : {Flag::Bundles, Flag::MasterData, Flag::Login}) {
        SCOPED_TRACE(static_cast<int>(missing));
        // SetUp runs once for the test, not once per round, so the loop itself returns to the
        // state before a start. A flag left set by the previous round would make the next one
        // prove nothing.
        Engine::Reset();
        AssetBundleManagerInitializer::ResetForTesting();
        MasterDataLoader::IsLoaded = false;
        CommonIntroManager::ResetForTesting();
        StartApplication();
        if (missing != Flag::Bundles) InitializeBundles();
        if (missing != Flag::MasterData) LoadMasterData();
        if (missing != Flag::Login) FinishLogin();
        Idle();
        // The absent bundle and the bar at 0 show that the preload itself is waiting, and not
        // merely the button that follows it.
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

TEST_F(IntroTest, TheFirstIntroPlaysItsClip) {
    StartApplication();
    // A time above 0 tells a clip that is really running from one that has only been told to play.
    ASSERT_TRUE(RunUntil([] { return IntroPlayer().IsPlaying() && IntroPlayer().Time() > 0; }));
    ASSERT_TRUE(IntroPlayer().Clip().has_value());
    EXPECT_EQ(IntroPlayer().Clip()->filePath, BuiltIn() / "Intro" / "IntroVideo.mp4");
    // The clip need not last exactly three seconds; anything from 2.9 to 3.1 passes.
    EXPECT_NEAR(IntroPlayer().Length(), 3.0, 0.1);
    EXPECT_EQ(VideoEnds(), 0);
}

// However the video is over, the intro tells its manager once and stays where it is: only the
// start-up flags and the tap move it on.
TEST_F(IntroTest, TheVideosEndFailureOrSkipLeavesTheIntroWhereItIs) {
    enum class Over { Ended, Skipped, Missing, Broken };
    for (Over over : {Over::Ended, Over::Skipped, Over::Missing, Over::Broken}) {
        SCOPED_TRACE(static_cast<int>(over));
        Engine::Reset();
        AssetBundleManagerInitializer::ResetForTesting();
        MasterDataLoader::IsLoaded = false;
        CommonIntroManager::ResetForTesting();
        if (over == Over::Ended) ShipIntroClip("one-second.mp4");
        // The longer clip leaves time after the skip: the video must still be playing when the
        // idle frames below are over.
        if (over == Over::Skipped) ShipIntroClip("three-seconds.mp4");
        if (over == Over::Missing) ShipNoIntroClip();
        if (over == Over::Broken) ShipBrokenIntroClip();
        // The round's clip has to be in place, or removed, before the start, because the intro
        // takes it up as it opens.
        StartApplication();
        const bool plays = over == Over::Ended || over == Over::Skipped;
        if (plays) {
            ASSERT_TRUE(RunUntil([] { return IntroPlayer().IsPlaying(); }));
        }
        if (over == Over::Skipped) {
            // The key is held for exactly one frame. The count is still 0 after that frame, and
            // the wait below sees it rise.
            Input::PressKey(KeyCode::RightArrow);
            Engine::RunFrame();
            Input::ReleaseKey(KeyCode::RightArrow);
            EXPECT_EQ(VideoEnds(), 0) << "a skip is told on the next frame";
        }
        ASSERT_TRUE(RunUntil([] { return VideoEnds() > 0; }));
        if (over == Over::Ended) {
            EXPECT_NEAR(IntroPlayer().Time(), IntroPlayer().Length(), 0.1) << "played to its end";
        }
        Idle();
        // The wait above ended at the first report. After the idle frames the count must still be
        // exactly 1, which catches an end that is told again on each frame.
        EXPECT_EQ(VideoEnds(), 1);
        EXPECT_EQ(IntroPlayer().IsPlaying(), over == Over::Skipped) << "a skip lets the video play on";
        EXPECT_TRUE(SceneIs("IntroScene"));
        EXPECT_TRUE(Active("IntroCanvas/Loading"));
        EXPECT_FALSE(Active(tap));
        EXPECT_EQ(Fill(), 0);
        EXPECT_FALSE(Loaded(LoadingPopup::SceneName));

        // The flags now do their usual work in all four rounds, so a missing or broken clip does
        // not keep the child from the catalogue.
        SetEveryFlag();
        ASSERT_TRUE(RunUntil([] { return Active(tap); }));
        Idle();
        EXPECT_TRUE(SceneIs("IntroScene")) << "still waiting for the child";
        Click(tap);
        ASSERT_TRUE(RunUntil([] { return SceneIs("Rud_Udi_Songs"); }));
    }
}

TEST_F(IntroTest, FirstIntroWaitsForTheTapThenOpensTheCatalogueBehindTheLoadingPopup) {
    StartApplication();
    EXPECT_TRUE(Active("IntroCanvas/IntroVideo"));
    EXPECT_TRUE(Active("IntroCanvas/Loading"));
    EXPECT_FALSE(Active("IntroCanvas/ConnectLoading"));
    EXPECT_FALSE(Active(tap));

    SetEveryFlag();
    ASSERT_TRUE(RunUntil([] { return Active(tap); }));
    Idle();
    EXPECT_TRUE(SceneIs("IntroScene")) << "the first intro waits for the child";
    EXPECT_FALSE(Loaded(LoadingPopup::SceneName));
    EXPECT_TRUE(CommonIntroManager::IsFirstRun());

    Click(tap);
    // The popup has to be waited for first: once the catalogue is active it is about to go, and a
    // later look would miss it.
    ASSERT_TRUE(RunUntil([] { return Loaded(LoadingPopup::SceneName); }));
    EXPECT_FALSE(CommonIntroManager::IsFirstRun());
    ASSERT_TRUE(RunUntil([] { return SceneIs("Rud_Udi_Songs"); }));
    // The catalogue can already be active while the scenes it replaces are still being unloaded,
    // so they are checked two frames later.
    Engine::RunFrames(2);
    EXPECT_FALSE(Loaded(LoadingPopup::SceneName)) << "the catalogue's load replaces the popup";
    EXPECT_FALSE(Loaded("IntroScene"));
    EXPECT_EQ(AppManager::_instance->Object().GetComponents<FavoritesStandIn>().size(), 1u);
}

TEST_F(IntroTest, LaterIntrosGoStraightOnAndTheStoreIsAddedOnce) {
    StartApplication();
    SetEveryFlag();
    ASSERT_TRUE(RunUntil([] { return Active(tap); }));
    Click(tap);
    ASSERT_TRUE(RunUntil([] { return SceneIs("Rud_Udi_Songs"); }));

    // Back to the intro under the same manager: no tap, no loading popup, still one store.
    bool popupSeen = false;
    // Called inside the wait conditions, because a popup could come and go during a wait. The
    // comma operator runs it and then hands the scene check's result to RunUntil.
    const auto watch = [&popupSeen] { popupSeen = popupSeen || Loaded(LoadingPopup::SceneName); };
    AppManager::_instance->NextSceneChange(SceneLevel::IntroScene);
    ASSERT_TRUE(RunUntil([&] { return watch(), SceneIs("IntroScene"); }));
    EXPECT_FALSE(Active("IntroCanvas/IntroVideo"));
    EXPECT_FALSE(IntroPlayer().IsPlaying());
    EXPECT_FALSE(Active("IntroCanvas/Loading"));
    EXPECT_TRUE(Active("IntroCanvas/ConnectLoading"));
    ASSERT_TRUE(RunUntil([&] { return watch(), SceneIs("Rud_Udi_Songs"); }));
    EXPECT_FALSE(popupSeen);
    EXPECT_EQ(AppManager::_instance->Object().GetComponents<FavoritesStandIn>().size(), 1u);

    // After a restart the new manager's own login (the local one here: the bundles are ready)
    // lets the intro go on without a tap.
    const WeakRef<AppManager> before(AppManager::_instance);
    before->ReStartApplication();
    // The weak reference turns empty when the old manager is destroyed, so all three conditions
    // together mean a new manager with its intro loaded.
    ASSERT_TRUE(RunUntil([&] { return !before && AppManager::_instance && SceneIs("IntroScene"); }));
    EXPECT_TRUE(Active("IntroCanvas/ConnectLoading"));
    ASSERT_TRUE(RunUntil([&] { return watch(), SceneIs("Rud_Udi_Songs"); }));
    // The test has not called FinishLogin since the restart, so this flag was set by the new
    // manager's own login.
    EXPECT_TRUE(AppManager::_instance->loginFinish);
    EXPECT_FALSE(popupSeen);
    EXPECT_EQ(AppManager::_instance->Object().GetComponents<FavoritesStandIn>().size(), 1u);
}

TEST_F(IntroTest, AFailedPreloadShowsItsBoxAndTheConfirmationRestarts) {
    struct Case {
        const char* name;
        Fault fault;
        std::int64_t freeMegabytes;
        const char* key;
    };
    // 3 << 20 is 3,145,728 bytes. The content is random and no bundle, which does not matter
    // because no case lets the transfer succeed.
    const std::string atlas = RandomBytes(3 << 20, 7);  // 3 MB announced
    // The last two cases share the fault and differ only in free space: 1 << 20 megabytes is far
    // more than the 3 announced, while 1 megabyte is less. The room left therefore decides which
    // message a broken transfer gets.
    for (const Case& c : {Case{"404", Fault::Status404, 1 << 20, "DNS_FAILURE"},
                          Case{"cut short", Fault::Short, 1 << 20, "DNS_FAILURE"},
                          Case{"cut short, no room", Fault::Short, 1, "STORAGE_CAPACITY"}}) {
        SCOPED_TRACE(c.name);
        Engine::Reset();
        AssetBundleManagerInitializer::ResetForTesting();
        MasterDataLoader::IsLoaded = false;
        CommonIntroManager::ResetForTesting();
        MessageBoxPopup::message.clear();
        Serve("thumbnailatlas", atlas, c.fault);
        DeviceOverrides::SetFreeMegabytes(c.freeMegabytes);
        StartApplication();
        SetEveryFlag();

        ASSERT_TRUE(RunUntil([] { return Active(boxYes); }));
        EXPECT_EQ(MessageBoxPopup::message, CommonExtension::ToLocalizedText(c.key));
        Idle();
        EXPECT_FALSE(Active(tap)) << "nothing moves on behind the box";
        EXPECT_TRUE(SceneIs("IntroScene"));
        EXPECT_FALSE(AssetbundleManager::IsLoadedBundle("thumbnailatlas"));

        // Taken before the click. The intro is the active scene before and after the restart, so
        // SceneIs alone would be true at once; the emptied reference shows that the old manager
        // has gone.
        const WeakRef<AppManager> before(AppManager::_instance);
        Click(boxYes);
        ASSERT_TRUE(RunUntil([&] { return !before && AppManager::_instance && SceneIs("IntroScene"); }));
        EXPECT_FALSE(Loaded(MessageBoxPopup::SceneName));
    }
}

TEST_F(IntroTest, NoNetworkAtTheStartShowsTheBoxAndNothingMoreHappens) {
    // Set before the start, because the network is judged as the application opens. SetUp makes it
    // reachable again for the next test.
    DeviceOverrides::SetReachability(NetworkReachability::NotReachable);
    StartApplication();
    ASSERT_TRUE(RunUntil([] { return Active(boxYes); }));
    EXPECT_EQ(MessageBoxPopup::message, CommonExtension::ToLocalizedText("DNS_FAILURE"));
    SetEveryFlag();
    Idle();
    // With every flag set, only the missing network still holds the intro back. No request at all
    // means that the preload was never begun, not that it was tried and failed.
    EXPECT_EQ(Requests("GET", "thumbnailatlas"), 0);
    EXPECT_FALSE(Active(tap));

    const WeakRef<AppManager> before(AppManager::_instance);
    Click(boxYes);
    ASSERT_TRUE(RunUntil([&] { return !before && AppManager::_instance && SceneIs("IntroScene"); }));
}

TEST_F(IntroTest, TheBarFollowsTheEntryBeingFetched) {
    Serve("song_a", SongBundle("song_a"), Fault::None);
    Served held(SongBundle("song_b", 256 << 10));
    // The server holds this answer back until the test sets released, so the bar can be read while
    // the second entry is still under way.
    held.hold = true;
    Serve("song_b", std::move(held));
    Serve("song_c", SongBundle("song_c"), Fault::None);
    StartApplication();
    IntroManager::_instance->preloadResourceNames = {"song_a", "song_b", "song_c"};
    SetEveryFlag();

    // The second of three entries under way: a third done, part of the second.
    ASSERT_TRUE(RunUntil([] { return AssetbundleManager::DownloadIndex() == 2 && AssetbundleManager::Progress() > 0; }));
    Engine::RunFrames(3);
    // One finished entry of three is worth a third, and the second would end at two thirds, so
    // part of it lies strictly between. The 1.0f keeps the division from being done in integers,
    // where 1 / 3 is 0.
    EXPECT_GT(Fill(), 1.0f / 3);
    EXPECT_LT(Fill(), 2.0f / 3);
    EXPECT_FALSE(Active(tap));
    released = true;
    ASSERT_TRUE(RunUntil([] { return Active(tap); }));
    EXPECT_EQ(Fill(), 1);
    for (const char* name : {"song_a", "song_b", "song_c"}) EXPECT_TRUE(AssetbundleManager::IsLoadedBundle(name)) << name;
}

// An entry's progress starts again when its transfer ends and the bundle is opened: the bar, near
// full at the end of the transfer, does not step back to half.
TEST_F(IntroTest, TheBarOnlyGrows) {
    const std::string bundle = SongBundle("song_a", 1 << 20);
    Served held(bundle);
    held.hold = true;
    // All but the last 64 bytes are sent. In a bundle of about a megabyte that is more than 99.9
    // percent, so the bar can pass 0.9 while the transfer is still open.
    held.heldAfter = bundle.size() - 64;
    Serve("song_a", std::move(held));
    StartApplication();
    IntroManager::_instance->preloadResourceNames = {"song_a"};
    SetEveryFlag();
    ASSERT_TRUE(RunUntil([] { return Fill() > 0.9f; }));
    released = true;
    std::vector<float> fills{Fill()};
    // A loop of its own instead of RunUntil, so that the bar is sampled after every single frame.
    // After 30 seconds it gives up, and the ASSERT below reports the missing tap button.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!Active(tap) && std::chrono::steady_clock::now() < deadline) {
        Engine::RunFrame();
        fills.push_back(Fill());
    }
    ASSERT_TRUE(Active(tap));
    // Neighbouring samples may be equal, but one step back in any frame fails and names that
    // frame.
    for (std::size_t i = 1; i < fills.size(); ++i) ASSERT_GE(fills[i], fills[i - 1]) << "frame " << i;
    EXPECT_EQ(fills.back(), 1);
}

TEST_F(IntroTest, AnEmptyPreloadFillsTheBarOneFrameOn) {
    StartApplication();
    // With no entries there is no share to work out, yet the bar must still end at 1 and the tap
    // appear, without a request to the server.
    IntroManager::_instance->preloadResourceNames.clear();
    SetEveryFlag();
    ASSERT_TRUE(RunUntil([] { return Active(tap); }));
    EXPECT_EQ(Fill(), 1);
    EXPECT_EQ(Requests("GET", "thumbnailatlas"), 0);
}

TEST_F(IntroTest, TheCatalogueCoverGoesOnceItsThumbnailsAreLoaded) {
    StartApplication();
    SetEveryFlag();
    ASSERT_TRUE(RunUntil([] { return Active(tap); }));
    Click(tap);
    ASSERT_TRUE(RunUntil([] { return SceneIs("Rud_Udi_Songs"); }));
    ASSERT_TRUE(RunUntil([] { return !Active("Canvas/LoadingCover"); }));
    ASSERT_NE(AutomationServer::FindByPath("Canvas/LoadingCover"), nullptr);

    // A catalogue made again is covered again and uncovered by its own thumbnails.
    AppManager::_instance->NextSceneChange(SceneLevel::IntroScene);
    // This wait must come before the next one: the old catalogue is still active just after the
    // scene change, and would satisfy the wait for the new one at once.
    ASSERT_TRUE(RunUntil([] { return SceneIs("IntroScene"); }));
    ASSERT_TRUE(RunUntil([] { return SceneIs("Rud_Udi_Songs"); }));
    ASSERT_NE(AutomationServer::FindByPath("Canvas/LoadingCover"), nullptr);
    EXPECT_TRUE(RunUntil([] { return !Active("Canvas/LoadingCover"); }));
}

TEST_F(IntroTest, ScreenshotsOfTheIntro) {
    const auto folder = std::filesystem::path(SONGS_BINARY_DIR) / "intro-screenshots";
    std::filesystem::create_directories(folder);
    const auto shoot = [&](const std::string& name) {
        const auto file = folder / name;
        const Status written = PointerActions::Screenshot(file);
        ASSERT_TRUE(written.IsOk()) << written.Error();
        EXPECT_GT(std::filesystem::file_size(file), 1000u);
    };
    // The last of three entries held back: the bar stands at two thirds.
    Serve("song_a", SongBundle("song_a"), Fault::None);
    Served held(SongBundle("song_b"));
    held.hold = true;
    Serve("song_b", std::move(held));
    StartApplication();
    IntroManager::_instance->preloadResourceNames = {"thumbnailatlas", "song_a", "song_b"};
    SetEveryFlag();
    // Two finished entries of three put the bar at two thirds, and the held third entry keeps it
    // from filling before the shot.
    ASSERT_TRUE(RunUntil([] { return Fill() >= 2.0f / 3; }));
    // One more frame, so that the picture is drawn with the bar's new value before it is saved.
    Engine::RunFrame();
    shoot("IntroScene-loading.png");
    released = true;
    ASSERT_TRUE(RunUntil([] { return Active(tap); }));
    Engine::RunFrame();
    shoot("IntroScene-tap-to-start.png");
    // The tap-to-start button's colour is in the middle of the screen, where a child looks first.
    const RenderColor middle = renderer->PixelAt(640, 400);
    // Only green against red is compared, so the button's shade may change as long as it stays
    // greener than it is red.
    EXPECT_GT(middle.g, middle.r);
    Click(tap);
    ASSERT_TRUE(RunUntil([] { return SceneIs("Rud_Udi_Songs"); }));
    AppManager::_instance->NextSceneChange(SceneLevel::IntroScene);
    ASSERT_TRUE(RunUntil([] { return SceneIs("IntroScene") && Active("IntroCanvas/ConnectLoading"); }));
    Engine::RunFrames(20);
    shoot("IntroScene-connecting.png");
}
