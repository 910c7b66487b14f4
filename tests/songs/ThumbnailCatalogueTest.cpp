/*
 * Checks the song catalogue's cards from building to tapping: which songs get one, their order,
 * titles, pictures, hearts and overlays, and what a tap downloads or plays. A test loads song
 * rows, makes a bundle manager, marks it initialized and then builds the catalogue, since a
 * factory opened too early makes no cards. Taps go to a card or its button, and engine frames are
 * run until the download queue and the overlay tasks reach the expected state. Bundles served with
 * hold set stay unfinished until released becomes true, which keeps songs in the downloading or
 * waiting state for as long as a test needs. Several switches and events are static, so tests that
 * loop over cases reset the engine on each pass.
 */
#include "CatalogueFixture.h"

#include "common/OfflineMode.h"
#include "engine/automation/AutomationServer.h"
#include "engine/core/SceneManager.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Canvas.h"
#include "engine/widgets/RectTransform.h"
#include "engine/widgets/ScrollView.h"
#include "engine/widgets/Toggle.h"
#include "songs/AtlasLoader.h"
#include "ui/MessageBoxPopup.h"

#include <map>

namespace {

// Keeps the order of the requests and any repeats, so a comparison with its result checks both
// which songs played and in what sequence.
std::vector<std::string> FileNamesOf(const std::vector<VideoSetter::PlayRequest>& plays) {
    std::vector<std::string> names;
    for (const auto& play : plays) names.push_back(play.fileName);
    return names;
}

class ThumbnailCatalogueTest : public CatalogueFixture {};

// Which songs get a card, in which order "All" shows them, and what their titles say.
TEST_F(ThumbnailCatalogueTest, CardsForSongsWithFilesNewestFirstWithShortTitles) {
    // Titles are cut after 20 units, counted as in UTF-16: a star emoji takes two, a Hangul
    // syllable one. This title has 7 + 1 + 7 + 1 + 4 = 20 and stays whole; with "!" added it has
    // 21 and becomes the first 20 plus three dots.
    const std::string twenty = "Twinkle Twinkle Star";                 // 20 units
    const std::string emoji = "\U0001F31F\U0001F31F\U0001F31F\U0001F31F\U0001F31F Stars and moon";  // 5 x 2 + 15
    const std::string cjk = "반짝반짝작은별반짝반짝작은별반짝반짝작은별반짝";  // 22 units, one each
    LoadSongs({{1, twenty, "twinkle", "2023-05-01"},
               {2, twenty + "!", "twinkle2", "2024-02-02"},
               {3, "No video", std::nullopt, "2030-01-01"},
               {4, "Empty file", "", "2030-01-01"},
               {5, emoji, "stars", "2023-05-01"},
               {6, cjk, "star_ko", "2024-02-02 08:00"},
               {7, "Surrogate cut 🌟🌟🌟🌟", "cut", "2001-01-01"}});
    ReadyManager();
    MarkInitialized();
    int loadedCalls = 0;
    // Subscribed before the catalogue is built, because the event fires during the build; a later
    // subscriber would miss it and the count would stay 0.
    ThumbnailFactory::OnLoaded.Add([&loadedCalls] { ++loadedCalls; });
    ThumbnailFactory& factory = BuildCatalogue();
    EXPECT_EQ(loadedCalls, 1);

    std::vector<std::string> created;
    for (SongCard* thumbnail : factory.Cards()) created.push_back(thumbnail->FileName());
    // Cards are made in table order, leaving out songs 3 and 4, whose file name is missing or
    // empty. The date order belongs to the listing only, so it does not show here.
    EXPECT_EQ(created, (std::vector<std::string>{"twinkle", "twinkle2", "stars", "star_ko", "cut"}));
    EXPECT_EQ(Visible(factory).size(), created.size()) << "the catalogue opens on \"All\"";

    const std::map<std::string, std::string> titles = {
        {"twinkle", twenty},
        {"twinkle2", twenty + "..."},
        {"stars", "\U0001F31F\U0001F31F\U0001F31F\U0001F31F\U0001F31F Stars and..."},  // 10 + 10 units
        {"star_ko", "반짝반짝작은별반짝반짝작은별반짝반짝작은별반짝"},  // ... below
        {"cut", "Surrogate cut \U0001F31F\U0001F31F\U0001F31F..."},  // 14 + 6 units: the fourth star would split
    };
    for (const auto& [fileName, title] : titles) {
        VideoThumbnail& thumbnail = ViewOf(factory, fileName);
        // The strings are UTF-8, where each of these Hangul syllables takes three bytes, so 20
        // units are the first 60 bytes. The map's own text for star_ko is never compared; its
        // entry only makes the loop visit that card.
        const std::string expected = fileName == "star_ko" ? cjk.substr(0, 20 * 3) + "..." : title;
        EXPECT_EQ(thumbnail.title.Get()->text, expected) << fileName;
        EXPECT_EQ(thumbnail.length.Get()->text, "1:23");
        // The object keeps the whole song name although the shown title is shortened. Visible()
        // reports these names, which is why the listings below are compared with full titles.
        EXPECT_EQ(thumbnail.Object().name, std::string(thumbnail.Card()->SongInfo().Name));
    }

    factory.SetActiveAllThumbnails(true);
    // Equal dates keep table order; a date with a time sorts after the same day without one.
    EXPECT_EQ(Visible(factory), (std::vector<std::string>{cjk, twenty + "!", twenty, emoji, "Surrogate cut 🌟🌟🌟🌟"}));
    // Hides the cards without destroying them; the ones shown next are the same objects in a newly
    // given order.
    factory.SetActiveAllThumbnails(false);
    EXPECT_TRUE(Visible(factory).empty());
    // Hiding never reorders: the next full listing starts from the same children.
    factory.ShowInOrder(std::vector<SongCard*>{&ThumbnailOf(factory, "cut"), &ThumbnailOf(factory, "twinkle")});
    EXPECT_EQ(Visible(factory), (std::vector<std::string>{"Surrogate cut 🌟🌟🌟🌟", twenty}));
}

// A catalogue with no cards still counts as loaded: with no usable songs the event fires once and
// the cover goes. If the bundle manager or the master data is not ready, neither happens and no
// card is made, even after a few more frames.
TEST_F(ThumbnailCatalogueTest, SmallAndUnreadyCatalogues) {
    struct Case {
        const char* what;
        std::vector<SongRow> songs;
        bool bundlesReady;
        bool masterDataLoaded;
        std::size_t cards;
        int loadedCalls;
    };
    const std::vector<Case> cases = {
        {"no songs", {}, true, true, 0, 1},
        {"one song", {{1, "Solo", "solo"}}, true, true, 1, 1},
        {"only songs without files", {{1, "A", std::nullopt}, {2, "B", ""}}, true, true, 0, 1},
        {"opened before the bundle manager is ready", {{1, "Solo", "solo"}}, false, true, 0, 0},
        {"opened before the master data is loaded", {{1, "Solo", "solo"}}, true, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both resets are needed on each pass: the initialized mark and the scene objects outlive
        // a loop iteration, so the "not ready" cases would otherwise start with the state left by
        // the case before.
        Engine::Reset();
        AssetBundleManagerInitializer::ResetForTesting();
        LoadSongs(c.songs);
        MasterDataLoader::IsLoaded = c.masterDataLoaded;
        CreateManager(true);
        if (c.bundlesReady) MarkInitialized();
        int loadedCalls = 0;
        ThumbnailFactory::OnLoaded.Add([&loadedCalls] { ++loadedCalls; });
        ThumbnailFactory& factory = BuildCatalogue();
        for (int frame = 0; frame < 3; ++frame) Engine::RunFrame();
        EXPECT_EQ(factory.Cards().size(), c.cards);
        EXPECT_EQ(loadedCalls, c.loadedCalls);
        // The loading cover goes exactly when the cards exist.
        SceneObject* cover = FindObjectOfType<Canvas>()->Object().Find("LoadingCover");
        EXPECT_EQ(cover->IsActiveSelf(), c.loadedCalls == 0);
        // Asking for everything must not bring up more than was built, so the unready cases still
        // show nothing.
        factory.SetActiveAllThumbnails(true);
        EXPECT_EQ(Visible(factory).size(), c.cards);
        // The subscribed lambda refers to this pass's loadedCalls, so it has to be removed before
        // that variable goes out of scope and the next pass fires the event again.
        ThumbnailFactory::OnLoaded.Clear();
    }
}

TEST_F(ThumbnailCatalogueTest, PicturesComeFromTheAtlasBundleAndAMissingSpriteKeepsTheCardFace) {
    // The atlas describes a sprite for twinkle only. Hokey has a row and a card but no sprite,
    // which gives one card of each kind from a single bundle.
    Serve("thumbnailatlas", MakeBundle({{"thumbnailatlas.json", {},
                                         R"({"image": "thumbnailatlas.png", "width": 512, "height": 144,
                                             "sprites": [{"name": "twinkle", "x": 0, "y": 0, "width": 256, "height": 144}]})"},
                                        {"thumbnailatlas.png", {}, "png bytes"}}),
          Fault::None);
    LoadSongs({{1, "Twinkle", "twinkle"}, {2, "Hokey", "hokey"}});
    ReadyManager();
    MarkInitialized();
    SceneObject::Create("ThumbnailsLoader").AddComponent<ThumbnailsLoader>();
    // The catalogue is built only after the atlas has arrived, so the cards can take their
    // pictures while they are being made.
    ASSERT_TRUE(RunUntil([] { return ThumbnailsLoader::IsLoaded(); }));
    EXPECT_EQ(ThumbnailsLoader::DownloadingProgress(), 1);
    ThumbnailFactory& factory = BuildCatalogue();
    ASSERT_NE(FindObjectOfType<AtlasLoader>()->Atlas(), nullptr);
    const Image* twinkle = ViewOf(factory, "twinkle").Object().GetComponent<Image>();
    ASSERT_TRUE(twinkle->sprite);
    EXPECT_EQ(twinkle->sprite->name, "twinkle");
    EXPECT_FALSE(ViewOf(factory, "hokey").Object().GetComponent<Image>()->sprite) << "a display once bound to a picture";
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ThumbnailCatalogueTest, AFailedAtlasDownloadOffersOnlyARestart) {
    for (Fault fault : {Fault::Status404, Fault::Short}) {
        SCOPED_TRACE(static_cast<int>(fault));
        Engine::Reset();
        boxes.clear();
        boxActions.clear();
        restarts = 0;
        // The loader's loaded state is static and is not tied to the scene object, so it is
        // cleared for each fault; the check that IsLoaded() is false depends on a fresh start.
        ThumbnailsLoader::ResetForTesting();
        Serve("thumbnailatlas", MakeBundle({{"thumbnailatlas.json", {}, R"({"width": 1, "height": 1, "sprites": []})"}}), fault);
        LoadSongs({{1, "Twinkle", "twinkle"}});
        ReadyManager();
        MarkInitialized();
        SceneObject::Create("ThumbnailsLoader").AddComponent<ThumbnailsLoader>();
        ASSERT_TRUE(RunUntil([this] { return !boxes.empty(); }));
        EXPECT_FALSE(ThumbnailsLoader::IsLoaded());
        EXPECT_EQ(ThumbnailsLoader::DownloadingProgress(), 0);
        EXPECT_EQ(boxes.size(), 1u);
        EXPECT_EQ(restarts, 0);
        // Runs the action stored with the box, as pressing its button would. The restart count is
        // 0 just before and 1 after, which shows that the failure alone restarts nothing.
        boxActions.front()();
        EXPECT_EQ(restarts, 1);
        // The catalogue opened anyway has its cards with the template's faces.
        ThumbnailFactory& factory = BuildCatalogue();
        EXPECT_EQ(factory.Cards().size(), 1u);
        EXPECT_FALSE(ViewOf(factory, factory.Cards().front()->FileName()).Object().GetComponent<Image>()->sprite);
    }
}

// A tap on a song that has to be fetched downloads it under a shrinking overlay and plays
// nothing; taps while it downloads or waits in the queue change nothing; the tap after it plays.
TEST_F(ThumbnailCatalogueTest, TapsOnAnUncachedSongWhileItDownloadsOrWaits) {
    Served first(SongBundle("first", 256 << 10));
    // Holding the first bundle keeps the queue busy, so the second song stays in the waiting state
    // while both cards are tapped again.
    first.hold = true;
    Serve("first", first);
    Serve("second", SongBundle("second"), Fault::None);
    LoadSongs({{1, "First", "first"}, {2, "Second", "second"}});
    ReadyManager();
    MarkInitialized();
    CreateAppManager();
    ThumbnailFactory& factory = BuildCatalogue();
    SongCard& one = ThumbnailOf(factory, "first");
    SongCard& two = ThumbnailOf(factory, "second");
    EXPECT_FALSE(one.IsDownloaded());
    // Fill is the covered share of a card: 1 is fully covered and 0 is uncovered.
    EXPECT_EQ(Fill(one), 1);

    one.OnClickButton();
    ASSERT_TRUE(RunUntil([] { return AssetDownloader::CurrentlyDownloadingFileName() == "first"; }));
    two.OnClickButton();
    ASSERT_TRUE(RunUntil([] { return AssetDownloader::IsInQueue("second"); }));
    // Taken once both songs are queued and their overlay tasks exist, so any task added by the
    // repeated taps shows up as a difference.
    const std::size_t tasks = TaskScheduler::Instance().Count();
    for (int tap = 0; tap < 3; ++tap) {
        one.OnClickButton();  // downloading
        two.OnClickButton();  // waiting
        Engine::RunFrame();
    }
    EXPECT_EQ(TaskScheduler::Instance().Count(), tasks) << "no second overlay task";
    // The list includes the song being downloaded, at its head, followed by the waiting ones. Six
    // more taps have neither added an entry nor changed the order.
    EXPECT_EQ(AssetDownloader::QueueList(), (std::vector<std::string>{"first", "second"}));

    // The overlay only shrinks, at most once every 12 frames (0.2 s at 60 frames a second).
    std::vector<float> fills{Fill(one)};
    // Has one entry fewer than fills, which begins with the value before the release. If changes
    // came at frames 5, 17 and 20, the pacing check would compare 17 - 5 = 12 and leave out the
    // last gap of 3, because the final uncovering is not paced. With fewer than three changes
    // there is no gap to check.
    std::vector<int> changeFrames;
    int frame = 0;
    released = true;
    // The condition runs and counts a frame itself, so that every change of the overlay can be
    // recorded with its frame number.
    ASSERT_TRUE(RunUntil([&] {
        Engine::RunFrame();
        ++frame;
        if (Fill(one) != fills.back()) {
            fills.push_back(Fill(one));
            changeFrames.push_back(frame);
        }
        return Fill(one) == 0 && Fill(two) == 0;
    }));
    // Read from the back, values that never grow are in ascending order: 1, 0.5, 0 becomes 0, 0.5,
    // 1.
    EXPECT_TRUE(std::is_sorted(fills.rbegin(), fills.rend())) << "the overlay never grows";
    // The uncovering once the bundle is loaded comes when it comes; the progress steps before it are paced.
    for (std::size_t i = 1; i + 1 < changeFrames.size(); ++i) EXPECT_GE(changeFrames[i] - changeFrames[i - 1], 12);
    EXPECT_EQ(Requests("GET", "first"), 1);
    EXPECT_EQ(Requests("GET", "second"), 1);
    EXPECT_TRUE(Plays().empty()) << "an uncached song's first tap only downloads";

    one.OnClickButton();
    two.OnClickButton();
    EXPECT_EQ(FileNamesOf(Plays()), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(Plays().front().showingName, "First");
}

// A failed download leaves its overlay task watching; the next tap queues the song again and the
// same task uncovers the card once that download ends.
TEST_F(ThumbnailCatalogueTest, ATapAfterAFailedDownloadFetchesAgainUnderTheSameOverlayTask) {
    Serve("song", SongBundle("song"), Fault::Status404);
    LoadSongs({{1, "Song", "song"}});
    ReadyManager();
    MarkInitialized();
    CreateAppManager();
    ThumbnailFactory& factory = BuildCatalogue();
    SongCard& song = ThumbnailOf(factory, "song");
    song.OnClickButton();
    // The box alone is not enough to wait for: the queue must be idle too, or the task count taken
    // next could still include the failed download.
    ASSERT_TRUE(RunUntil([this] { return !boxes.empty() && QueueIdle(); }));
    EXPECT_EQ(Fill(song), 1);
    const std::size_t watching = TaskScheduler::Instance().Count();
    // Replaces the failing answer under the same name, so only the second request can succeed. The
    // two GET requests counted at the end are the failed one and this one.
    Serve("song", SongBundle("song"), Fault::None);
    song.OnClickButton();
    EXPECT_EQ(TaskScheduler::Instance().Count(), watching + 1) << "the size check; no second overlay task";
    ASSERT_TRUE(RunUntil([&song] { return Fill(song) == 0; }));
    EXPECT_EQ(Requests("GET", "song"), 2);
    EXPECT_TRUE(Plays().empty());
}

// A song stored earlier loads in the background when the catalogue is built (here behind a
// download that is held, so the loads wait); tapped meanwhile it moves to the front of the
// waiting loads and plays once its load ends, and a later tap on another song replaces a request
// not yet played.
TEST_F(ThumbnailCatalogueTest, StoredSongsPlayOnceLoadedAndTheLastRequestWins) {
    for (const char* name : {"a", "b", "c"}) Serve(name, SongBundle(name), Fault::None);
    Served ahead(SongBundle("ahead", 256 << 10));
    ahead.hold = true;
    Serve("ahead", ahead);
    LoadSongs({{1, "A", "a"}, {2, "B", "b"}, {3, "C", "c"}});
    ReadyManager();
    MarkInitialized();
    CreateAppManager();
    // Downloads the three songs and then unloads them, which leaves them stored but not loaded.
    // That is the state in which building the catalogue queues a load for each.
    ASSERT_TRUE(RequestInOrder({"a", "b", "c"}));
    ASSERT_TRUE(LoadedAndIdle("c"));
    for (const char* name : {"a", "b", "c"}) AssetbundleManager::UnloadAssetbundle(name);
    ASSERT_TRUE(AssetbundleManager::IsCached("a"));
    ASSERT_FALSE(AssetbundleManager::IsLoadedBundle("a"));

    // Has to be the running download before the catalogue is built, so that the three loads queue
    // up behind it and their order can be seen and changed.
    AssetDownloader::DownloadOrEnqueue("ahead");
    ASSERT_TRUE(RunUntil([] { return AssetDownloader::CurrentlyDownloadingFileName() == "ahead"; }));
    ThumbnailFactory& factory = BuildCatalogue();
    for (const char* name : {"a", "b", "c"}) {
        EXPECT_TRUE(ThumbnailOf(factory, name).IsDownloaded()) << name;
        EXPECT_EQ(Fill(ThumbnailOf(factory, name)), 0) << name;
    }
    EXPECT_EQ(AssetDownloader::QueueList(), (std::vector<std::string>{"ahead", "a", "b", "c"}))
        << "stored songs load in the background";
    // Tapping c turns ahead, a, b, c into ahead, c, a, b; tapping b then gives ahead, b, c, a. The
    // running download keeps its place at the head.
    ThumbnailOf(factory, "c").OnClickButton();
    ThumbnailOf(factory, "b").OnClickButton();  // replaces c's request
    EXPECT_EQ(AssetDownloader::QueueList(), (std::vector<std::string>{"ahead", "b", "c", "a"}))
        << "the songs asked for go first, the last one first";
    released = true;
    // Song a is now last in the queue, so once it is loaded and the queue is idle, b and c have
    // been loaded as well. Only b has played, because its tap took the place of the request for c.
    ASSERT_TRUE(LoadedAndIdle("a"));
    EXPECT_EQ(FileNamesOf(Plays()), std::vector<std::string>{"b"});
    ThumbnailOf(factory, "a").OnClickButton();  // loaded: plays at once
    EXPECT_EQ(FileNamesOf(Plays()), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(Requests("GET", "a"), 1) << "nothing was fetched twice";
}

TEST_F(ThumbnailCatalogueTest, TapsWithoutBundles) {
    struct Case {
        bool embedded;
        // The total number of plays after each tap, not the number each tap adds.
        std::vector<std::size_t> playsAfterEachTap;
    };
    // Not embedded: the first tap only uncovers the card, the second plays.
    for (const Case& c : std::vector<Case>{{false, {0, 1, 2}}, {true, {1, 2, 3}}}) {
        SCOPED_TRACE(c.embedded);
        Engine::Reset();
        LoadSongs({{1, "Solo", "solo"}});
        CreateManager(false);
        MarkInitialized();
        ThumbnailFactory& factory = BuildCatalogue(c.embedded);
        factory.SetActiveAllThumbnails(true);
        SongCard& solo = ThumbnailOf(factory, "solo");
        VideoThumbnail& view = ViewOf(factory, "solo");
        EXPECT_EQ(solo.IsDownloaded(), c.embedded);
        EXPECT_EQ(view.downloadProgressImage.Get()->Object().IsActiveSelf(), !c.embedded);
        for (std::size_t plays : c.playsAfterEachTap) {
            // Goes through the button on the display rather than the card's method, so the link
            // between the two is tested as well.
            view.Object().GetComponent<Button>()->Press();
            EXPECT_EQ(Plays().size(), plays);
            EXPECT_EQ(view.downloadProgressImage.Get()->Object().IsActiveSelf(), solo.Fill() > 0) << "the display follows the card";
        }
        solo.SetFill(0.5f);
        solo.OnClickButton();
        // The half cover stops the tap only when the songs are not embedded: the total stays at 2
        // there, while the embedded case goes from 3 to 4.
        EXPECT_EQ(Plays().size(), c.playsAfterEachTap.back() + (c.embedded ? 1 : 0)) << "a partly covered card does nothing";
    }
}

// The overlay task belongs to the application manager and ends once its card is gone.
TEST_F(ThumbnailCatalogueTest, TheOverlayTaskEndsWithItsCard) {
    Served slow(SongBundle("slow", 256 << 10));
    slow.hold = true;
    Serve("slow", slow);
    LoadSongs({{1, "Slow", "slow"}});
    ReadyManager();
    MarkInitialized();
    CreateAppManager();
    ThumbnailFactory& factory = BuildCatalogue();
    ThumbnailOf(factory, "slow").OnClickButton();
    ASSERT_TRUE(RunUntil([] { return AssetDownloader::CurrentlyDownloadingFileName() == "slow"; }));
    const std::size_t running = TaskScheduler::Instance().Count();  // the download and the overlay
    SceneObject::Destroy(&factory.Object());
    // An overlay step comes at most once every 12 frames, so 30 frames give the task time for more
    // than one turn in which to notice that its card is gone.
    for (int frame = 0; frame < 30; ++frame) Engine::RunFrame();
    // Exactly one task has ended, the overlay's. The download does not depend on the card and goes
    // on, as the next check shows.
    EXPECT_EQ(TaskScheduler::Instance().Count(), running - 1);
    EXPECT_TRUE(AssetDownloader::IsDownloading());
    // Lets the held download finish, so the test ends with an idle queue.
    released = true;
    EXPECT_TRUE(LoadedAndIdle("slow"));
}

// Entering the catalogue again builds every card again under a new cover, which the old
// factory's end must not strip of its subscription; stored songs already loaded are not queued.
TEST_F(ThumbnailCatalogueTest, EnteringTheCatalogueAgainRebuildsItUnderANewCover) {
    Serve("a", SongBundle("a"), Fault::None);
    LoadSongs({{1, "A", "a"}, {2, "B", "b"}});
    // Loading a scene in Single mode destroys the objects of the old one. The manager has to
    // outlive both entries, or the bundle loaded for song a would have no owner the second time.
    SceneObject::DontDestroyOnLoad(ReadyManager().Object());
    MarkInitialized();
    ASSERT_TRUE(RequestInOrder({"a"}));
    ASSERT_TRUE(LoadedAndIdle("a"));
    SceneManager::Register("Rud_Udi_Songs", [](Scene&) { CatalogueScene::Build(); });
    for (int entry = 0; entry < 2; ++entry) {
        SCOPED_TRACE(entry);
        SceneManager::LoadScene("Rud_Udi_Songs", LoadSceneMode::Single);
        // The factory is looked up anew in every call, because loading the scene replaces it and a
        // pointer kept from the entry before would dangle.
        ASSERT_TRUE(RunUntil([] {
            auto* factory = FindObjectOfType<ThumbnailFactory>();
            return factory && factory->Cards().size() == 2;
        }));
        for (int frame = 0; frame < 3; ++frame) Engine::RunFrame();
        EXPECT_FALSE(FindObjectOfType<Canvas>()->Object().Find("LoadingCover")->IsActiveSelf());
        EXPECT_TRUE(ThumbnailOf(*FindObjectOfType<ThumbnailFactory>(), "a").IsDownloaded());
        // Song a is already loaded and b is not stored, so neither needs a background load; b
        // would be fetched only by a tap.
        EXPECT_TRUE(AssetDownloader::QueueList().empty());
    }
}

// A favourites store held in memory that records each attempted change and can be told to refuse.
class FakeFavorites : public FavoriteStates {
public:
    std::map<std::int32_t, bool> states;
    bool refuse = false;
    std::vector<std::pair<std::int32_t, bool>> calls;
    // An id that was never set is added to the map as false, so unknown songs read as not
    // favourite.
    bool GetState(std::int32_t songsMid) override { return states[songsMid]; }
    bool SetState(std::int32_t songsMid, bool isOn) override {
        // Recorded before the refusal is decided, so refused attempts are in the list too. A
        // refusal leaves the stored state as it was.
        calls.emplace_back(songsMid, isOn);
        if (refuse) return false;
        states[songsMid] = isOn;
        return true;
    }
};

TEST_F(ThumbnailCatalogueTest, HeartsShowTheStoreAndGoBackWhenRefused) {
    FakeFavorites favorites;
    // Set before the catalogue is built, because a heart takes its first state from the store when
    // its card is made.
    favorites.states[2] = true;
    FavoriteStates::instance = &favorites;
    LoadSongs({{1, "One", "one"}, {2, "Two", "two"}});
    CreateManager(false);
    MarkInitialized();
    ThumbnailFactory& factory = BuildCatalogue();
    Toggle& one = *ViewOf(factory, "one").FavoriteToggle();
    Toggle& two = *ViewOf(factory, "two").FavoriteToggle();
    EXPECT_FALSE(one.IsOn());
    EXPECT_TRUE(two.IsOn());
    EXPECT_TRUE(favorites.calls.empty()) << "setting the first state reaches nobody";

    one.SetIsOn(true);
    EXPECT_TRUE(one.IsOn());
    favorites.refuse = true;
    two.SetIsOn(false);
    EXPECT_TRUE(two.IsOn()) << "a refused change goes back";
    // Two changes were asked for and two are listed. Had putting the second heart back also
    // reached the store, there would be a third entry, {2, true}.
    EXPECT_EQ(favorites.calls, (std::vector<std::pair<std::int32_t, bool>>{{1, true}, {2, false}})) << "going back calls nobody";

    // The static pointer refers to a local object, so it must be cleared before the test ends;
    // doing it here also sets up the case without a store.
    FavoriteStates::instance = nullptr;
    one.SetIsOn(false);
    EXPECT_TRUE(one.IsOn()) << "without a store nothing changes";
}

TEST_F(ThumbnailCatalogueTest, ResetFromStartGoesBackWithoutGliding) {
    LoadSongs({{1, "One", "one"}});
    CreateManager(false);
    MarkInitialized();
    ThumbnailFactory& factory = BuildCatalogue();
    auto* content = factory.thumbnailParent.Get()->GetComponent<RectTransform>();
    // Scrolled 500 to the left, with a y value that only shows whether it is touched: the reset
    // must clear x and leave y at 7.
    content->anchoredPosition = {-500, 7};
    factory.ResetFromStart();
    EXPECT_EQ(content->anchoredPosition.x, 0);
    EXPECT_EQ(content->anchoredPosition.y, 7);
    // Inertia is switched off by the reset and comes back with the next frame, so movement left
    // over from an earlier drag cannot carry the list away from its start.
    EXPECT_FALSE(factory.GetScrollView()->inertia);
    Engine::RunFrame();
    EXPECT_TRUE(factory.GetScrollView()->inertia);
}

}  // namespace

// Without the network only stored songs get a card; a song deleted during such a run stays
// covered without its download mark, and a tap on it fetches nothing and shows no box.
TEST_F(ThumbnailCatalogueTest, WithoutTheNetworkOnlyStoredSongsHaveCardsAndNothingIsFetched) {
    for (const char* name : {"a", "b", "c"}) Serve(name, SongBundle(name), Fault::None);
    LoadSongs({{1, "A", "a"}, {2, "B", "b"}, {3, "C", "c"}});
    ReadyManager();
    MarkInitialized();
    CreateAppManager();
    // Song b is served but never requested, so it is not stored and must be missing from the cards
    // built offline.
    ASSERT_TRUE(RequestInOrder({"a", "c"}));
    ASSERT_TRUE(LoadedAndIdle("c"));
    // Switched on only after the downloads, which need the network. The flag is static and would
    // carry over into later tests, so it is switched off again at the end.
    OfflineMode::active = true;

    ThumbnailFactory& factory = BuildCatalogue();
    std::vector<std::string> created;
    for (SongCard* thumbnail : factory.Cards()) created.push_back(thumbnail->FileName());
    EXPECT_EQ(created, (std::vector<std::string>{"a", "c"}));

    // Deleting the file does not by itself tell the card; the call to ShowNotStored() below is
    // what covers it again.
    ASSERT_TRUE(AssetbundleManager::DeleteStored("a"));
    SongCard& deleted = ThumbnailOf(factory, "a");
    deleted.ShowNotStored();
    EXPECT_EQ(Fill(deleted), 1);
    // The path contains the song's name, "A", and not its file name "a", because card objects are
    // named after their songs.
    const std::string overlay = "Canvas/Scroll View/Content/A/DownloadProgress";
    ASSERT_NE(AutomationServer::FindByPath(overlay), nullptr);
    EXPECT_FALSE(AutomationServer::FindByPath(overlay + "/Arrow")->IsActiveSelf());
    // Emptied first, so that any text found afterwards can only come from this tap.
    MessageBoxPopup::message.clear();
    deleted.OnClickButton();
    Engine::RunFrames(5);
    EXPECT_EQ(Requests("GET", "a"), 1) << "fetched only before the run went offline";
    EXPECT_EQ(MessageBoxPopup::message, "");
    OfflineMode::active = false;
}
