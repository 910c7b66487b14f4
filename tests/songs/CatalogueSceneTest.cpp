// The catalogue scene as the application builds it, with its song player, hearts and parents'
// button, over real bundles served on 127.0.0.1, drawn offscreen and driven through the real
// pointer path.

#include "DrawnCatalogueFixture.h"

#include "bundles/Resources.h"
#include "common/GlobalStateData.h"
#include "common/TextLanguage.h"
#include "engine/automation/AutomationServer.h"
#include "engine/automation/PointerActions.h"
#include "engine/core/Input.h"
#include "engine/media/AudioOutput.h"
#include "engine/media/AudioSource.h"
#include "engine/media/VideoPlayer.h"
#include "engine/platform/FontManager.h"
#include "engine/widgets/Canvas.h"
#include "engine/widgets/RectTransform.h"
#include "engine/widgets/ScrollView.h"
#include "engine/widgets/Toggle.h"
#include "net/WebRequestManager.h"
#include "scenes/PopupScenes.h"
#include "songs/CatalogueTexts.h"
#include "songs/FavoriteToggle.h"
#include "songs/FavoritesSaver.h"
#include "songs/FindContents.h"
#include "songs/PlayerCanvas.h"
#include "support/ProtocolServer.h"
#include "ui/KidLockPopup.h"
#include "ui/OkPopup.h"
#include "ui/PopupManager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>

namespace {

class CatalogueSceneTest : public DrawnCatalogueFixture {
protected:
    // A song's bundle holding a real clip under the song's name, served.
    void ServeSong(const std::string& fileName) {
        const fs::path clip = fs::path(SONGS_SONG_CLIPS) / "three-seconds.mp4";
        Serve(fileName, MakeBundle({{fileName + ".mp4", clip, std::nullopt}}), Fault::None);
    }
    static std::string CardPath(const std::string& name) { return "Canvas/Scroll View/Content/" + name; }
    static void Click(const std::string& path) {
        const Status clicked = PointerActions::Click(path);
        ASSERT_TRUE(clicked.IsOk()) << path << ": " << clicked.Error();
    }
    static VideoPlayer& Player() { return *FindObjectOfType<VideoPlayer>(IncludeInactive::Yes); }
    static bool PlayerShown() { return AutomationServer::FindByPath("PlayerCanvas")->GetComponent<Canvas>()->IsEnabled(); }
    static bool CatalogueShown() { return AutomationServer::FindByPath("Canvas")->GetComponent<Canvas>()->IsEnabled(); }
    // The card's heart; a card on screen draws the same.
    static bool HeartOn(ThumbnailFactory& factory, const SongCard& card) {
        if (VideoThumbnail* view = factory.ViewOf(card)) {
            EXPECT_EQ(view->FavoriteToggle()->IsOn(), card.IsFavorite()) << "the heart on screen shows the card's";
        }
        return card.IsFavorite();
    }
};

// A tap on a stored song plays its own clip over the hidden catalogue; back brings the row back.
TEST_F(CatalogueSceneTest, ATapOnAStoredSongPlaysItAndBackReturnsToTheRow) {
    for (const char* name : {"twinkle", "hokey"}) ServeSong(name);
    ThumbnailFactory& factory = ShownCatalogue({{1, "Twinkle", "twinkle"}, {2, "Hokey", "hokey"}}, {"twinkle", "hokey"});
    EXPECT_TRUE(CatalogueShown());
    EXPECT_FALSE(PlayerShown());
    ASSERT_TRUE(PointerActions::Screenshot(Screenshots() / "Rud_Udi_Songs-catalogue.png").IsOk());

    Click(CardPath("Hokey"));
    ASSERT_TRUE(RunUntil([] { return Player().IsPlaying() && Player().Time() > 0; }));
    EXPECT_TRUE(PlayerShown());
    EXPECT_FALSE(CatalogueShown()) << "the hidden catalogue takes no taps and draws nothing";
    EXPECT_FALSE(Shown("Canvas/Scroll View")) << "the covered row is switched off: no frame walks or updates its cards";
    EXPECT_EQ(FindObjectOfType<VideoSetter>()->autoplaySongs->VisibleSongs().size(), factory.Cards().size())
        << "autoplay still sees the row's cards";
    const VideoClip expected = *Resources::Load<VideoClip>("hokey/hokey");
    ASSERT_TRUE(Player().Clip());
    EXPECT_EQ(Player().Clip()->filePath, expected.filePath);
    EXPECT_EQ(Player().Clip()->offset, expected.offset);
    EXPECT_EQ(AutomationServer::FindByPath("PlayerCanvas/Controls/AboveTap/Title")->GetComponent<Text>()->text, "Hokey");
    for (int frame = 0; frame < 30; ++frame) Engine::RunFrame();
    ASSERT_TRUE(PointerActions::Screenshot(Screenshots() / "Rud_Udi_Songs-player.png").IsOk());

    Click("PlayerCanvas/Controls/AboveTap/BackButton");
    Engine::RunFrame();
    EXPECT_TRUE(CatalogueShown());
    EXPECT_FALSE(PlayerShown());
    EXPECT_FALSE(Player().IsPlaying());
    EXPECT_TRUE(Shown(CardPath("Hokey")) && Shown(CardPath("Twinkle"))) << "the row is back as it was";
    EXPECT_EQ(FindObjectOfType<VideoSetter>()->autoplaySongs->VisibleSongs().size(), factory.Cards().size());
}

// The desktop's habits: the back key closes the player and the search, one at a time, and the
// arrow keys and the wheel move the row.
TEST_F(CatalogueSceneTest, EscapeClosesThePlayerAndTheSearchAndKeysAndTheWheelMoveTheRow) {
    ServeSong("hokey");
    std::vector<SongRow> songs;
    for (int i = 1; i <= 12; ++i) songs.push_back({i, "Song " + std::to_string(i), i == 1 ? "hokey" : "s" + std::to_string(i)});
    ShownCatalogue(songs, {"hokey"});
    auto tapKey = [](KeyCode key) {
        Input::PressKey(key);
        Engine::RunFrame();
        Input::ReleaseKey(key);
        Engine::RunFrame();
    };
    Click(CardPath("Song 1"));
    ASSERT_TRUE(RunUntil([] { return Player().IsPlaying(); }));
    tapKey(KeyCode::Escape);
    EXPECT_FALSE(PlayerShown());
    EXPECT_TRUE(CatalogueShown());
    EXPECT_FALSE(Player().IsPlaying());

    Click("Canvas/SongMenu/OpenSearch");
    ASSERT_TRUE(Shown("Canvas/SearchMenu"));
    tapKey(KeyCode::Escape);
    EXPECT_FALSE(Shown("Canvas/SearchMenu"));
    EXPECT_TRUE(Shown(CardPath("Song 1"))) << "the row is back";

    ScrollView& row = *AutomationServer::FindByPath("Canvas/Scroll View")->GetComponent<ScrollView>();
    tapKey(KeyCode::RightArrow);
    EXPECT_LT(row.ContentPosition().x, -200) << "one card on";
    tapKey(KeyCode::End);
    EXPECT_FLOAT_EQ(row.HorizontalNormalizedPosition(), 1);
    tapKey(KeyCode::Home);
    EXPECT_EQ(row.HorizontalNormalizedPosition(), 0);
    ASSERT_TRUE(PointerActions::Wheel("Canvas/Scroll View", 0, -1));
    EXPECT_LT(row.ContentPosition().x, -200) << "the wheel turned towards the person moves the row on";
}

// The words on screen follow the interface language (a language chosen on this computer wins over
// the account's), and a search that finds nothing says so over an empty card.
TEST_F(CatalogueSceneTest, TextsFollowTheLanguageAndAnEmptySearchSaysSo) {
    struct Unforce {
        ~Unforce() { TextLanguage::Force(std::nullopt); }
    } unforce;
    TextLanguage::Force(TextLanguage::Korean);
    TextLanguage::Set(TextLanguage::English);  // the account's language
    ShownCatalogue({{1, "Twinkle", "twinkle", "2099-01-01"}, {2, "Hokey", "hokey"}});
    auto textAt = [](const std::string& path) { return AutomationServer::FindByPath(path)->GetComponent<Text>()->text; };
    EXPECT_EQ(textAt("Canvas/SongMenu/Filters/MostViewed/Title"), "인기");
    EXPECT_EQ(textAt("Canvas/SongMenu/Filters/Newest/Title"), "최신");
    EXPECT_EQ(textAt("Canvas/SongMenu/Filters/Favorites/Title"), "좋아요");
    EXPECT_EQ(textAt("PlayerCanvas/Controls/UnderBar/AutoPlayToggle/Label"), "자동");
    EXPECT_EQ(textAt(CardPath("Twinkle") + "/New/Text"), CatalogueTexts::BuiltIn(CatalogueTexts::NewBadge, TextLanguage::Korean));
    for (std::int32_t language : {TextLanguage::English, TextLanguage::French, TextLanguage::Korean, TextLanguage::Spanish,
                                  TextLanguage::ChineseSimplified})
        for (std::string_view key : {CatalogueTexts::NewBadge, CatalogueTexts::AutoPlay, CatalogueTexts::MostViewed,
                                     CatalogueTexts::Newest, CatalogueTexts::Favorites, CatalogueTexts::SearchHint,
                                     CatalogueTexts::NoResult})
            EXPECT_NE(CatalogueTexts::BuiltIn(key, language), key) << key << " in " << language;

    Click("Canvas/SongMenu/OpenSearch");
    EXPECT_EQ(textAt("Canvas/SearchMenu/SearchField/Hint"), "노래 찾기");
    EXPECT_TRUE(AutomationServer::FindByPath("Canvas/SearchMenu/SearchField/Hint")->GetComponent<Text>()->IsEnabled());
    EXPECT_FALSE(Shown("Canvas/SearchMenu/NoResult"));
    auto* search = FindObjectOfType<FindContents>();
    search->OnSearch("zebra");
    Engine::RunFrame();
    EXPECT_TRUE(Shown("Canvas/SearchMenu/NoResult"));
    EXPECT_EQ(textAt("Canvas/SearchMenu/NoResult/Text"), "그런 노래가 없어요");
    ASSERT_TRUE(PointerActions::Screenshot(Screenshots() / "Rud_Udi_Songs-no-result-ko.png").IsOk());
    search->OnSearch("hok");
    Engine::RunFrame();
    EXPECT_FALSE(Shown("Canvas/SearchMenu/NoResult"));
    EXPECT_TRUE(Shown(CardPath("Hokey")));
}

// Autoplay reads the cards on screen in row order and fetches the next one as its own tap would.
TEST_F(CatalogueSceneTest, AutoplayFollowsTheCardsOnScreen) {
    ServeSong("c");
    ThumbnailFactory& factory = ShownCatalogue(
        {{1, "A", "a", "2024-03-01"}, {2, "B", "b", "2024-02-01"}, {3, "C", "c", "2024-01-01"}});
    AutoplaySongs& songs = *FindObjectOfType<VideoSetter>()->autoplaySongs;
    std::vector<std::string> shown;
    for (const AutoplaySong& song : songs.VisibleSongs()) shown.push_back(song.fileName + "/" + song.name);
    EXPECT_EQ(shown, (std::vector<std::string>{"a/A", "b/B", "c/C"})) << "newest first, as the row shows them";
    factory.SetShown(ThumbnailOf(factory, "b"), false);
    EXPECT_EQ(songs.VisibleSongs().size(), 2u) << "a hidden card is not on screen";

    songs.Download("c");
    ASSERT_TRUE(LoadedAndIdle("c"));
    ASSERT_TRUE(RunUntil([&] { return Fill(ThumbnailOf(factory, "c")) == 0; })) << "the card's own overlay shrinks away";
    songs.Download("not in the catalogue");
    EXPECT_TRUE(QueueIdle());
}

// The hearts reach the store; the store keeps at most 20 favourites, and the popup says so.
TEST_F(CatalogueSceneTest, HeartsReachTheStoreAndThe21stFavouriteShowsTheLimit) {
    std::vector<SongRow> rows;
    for (int id = 1; id <= 21; ++id) rows.push_back({id, "Song " + std::to_string(id), "song" + std::to_string(id)});
    ThumbnailFactory& factory = ShownCatalogue(rows);
    EXPECT_EQ(FindObjectOfType<FavoriteToggle>()->NumberOfSongs(), 20);
    EXPECT_FALSE(FindObjectOfType<FavoriteToggle>()->Object().GetComponent<Toggle>()->IsOn()) << "the filter starts off";

    appManager->useWebServer = false;  // local mode: the preferences store keeps each heart
    FavoritesSaver* saver = &FavoritesSaver::AddOnce(appManager->Object());
    SongCard& first = ThumbnailOf(factory, "song1");
    Click(CardPath("Song 1") + "/Heart");
    EXPECT_TRUE(HeartOn(factory, first));
    EXPECT_TRUE(saver->GetState(1));
    Click(CardPath("Song 1") + "/Heart");
    EXPECT_FALSE(HeartOn(factory, first));
    EXPECT_FALSE(saver->GetState(1));

    // Server mode with a full set of twenty: one more is refused before anything is sent.
    SceneObject::Destroy(saver);
    Engine::RunFrame();
    appManager->useWebServer = true;
    saver = &FavoritesSaver::AddOnce(appManager->Object());
    saver->isEmbededOrNotInNetwork = false;
    saver->hashSet.emplace();
    for (int id = 1; id <= 20; ++id) saver->hashSet->insert(id);
    SongCard& last = ThumbnailOf(factory, "song21");
    factory.SetActiveAllThumbnails(false);
    factory.ShowInOrder(std::vector<SongCard*>{&last});
    factory.ResetFromStart();
    Engine::RunFrame();
    Click(CardPath("Song 21") + "/Heart");
    EXPECT_FALSE(HeartOn(factory, last)) << "the refused heart goes back";
    EXPECT_EQ(saver->hashSet->size(), 20u);
    EXPECT_EQ(saver->RequestsRunning(), 0);
    SceneObject* popup = FindObjectOfType<PopupManager>()->okPopupObj.Get();
    ASSERT_TRUE(popup && popup->IsActiveInHierarchy());
    EXPECT_EQ(popup->GetComponent<OkPopup>()->text->text, "You can't add more than 20 songs in Favorites.");
}

// The favourites filter among the filter pictures shows the songs whose heart is on.
TEST_F(CatalogueSceneTest, TheFavouritesFilterShowsTheHeartedSongs) {
    ThumbnailFactory& factory =
        ShownCatalogue({{1, "A", "a", "2024-03-01"}, {2, "B", "b", "2024-02-01"}, {3, "C", "c", "2024-01-01"}});
    appManager->useWebServer = false;
    FavoritesSaver::AddOnce(appManager->Object());
    Click(CardPath("B") + "/Heart");
    Click(CardPath("C") + "/Heart");
    Click("Canvas/SongMenu/Filters/Favorites");
    EXPECT_EQ(Visible(factory), (std::vector<std::string>{"B", "C"}));
}

// Lit over no hearts, the favourites filter says how to fill it; the hint goes with the first
// heart and with any other choice.
TEST_F(CatalogueSceneTest, AnEmptyFavouritesFilterSaysHowToFillIt) {
    ThumbnailFactory& factory = ShownCatalogue({{1, "A", "a", "2024-03-01"}, {2, "B", "b", "2024-02-01"}});
    const std::string hint = "Canvas/SongMenu/FavoritesHint";
    EXPECT_FALSE(Shown(hint));
    Click("Canvas/SongMenu/Filters/Favorites");
    EXPECT_TRUE(Visible(factory).empty());
    EXPECT_TRUE(Shown(hint));
    EXPECT_EQ(AutomationServer::FindByPath(hint + "/Text")->GetComponent<Text>()->text, "Tap \u2665 on a song to keep it here");
    EXPECT_EQ(AutomationServer::FindByPath(hint + "/Heart")->GetComponent<Text>()->text, "\u2661");
    Engine::RunFrame();
    ASSERT_TRUE(PointerActions::Screenshot(Screenshots() / "Rud_Udi_Songs-favourites-hint.png").IsOk());
    Click("Canvas/SongMenu/Filters/Newest");
    EXPECT_FALSE(Shown(hint)) << "another filter";

    appManager->useWebServer = false;
    FavoritesSaver::AddOnce(appManager->Object());
    Click(CardPath("B") + "/Heart");
    Click("Canvas/SongMenu/Filters/Favorites");
    EXPECT_EQ(Visible(factory), std::vector<std::string>{"B"});
    EXPECT_FALSE(Shown(hint)) << "a heart is on";
    Click(CardPath("B") + "/Heart");
    Click("Canvas/SongMenu/HashtagStrip/HashtagPanel/All");
    Click("Canvas/SongMenu/Filters/Favorites");
    EXPECT_TRUE(Shown(hint));
    Click("Canvas/SongMenu/HashtagStrip/HashtagPanel/All");
    EXPECT_FALSE(Shown(hint)) << "a hashtag";
}

// A catalogue built before the server's list arrives (as after every restart): the hearts and the
// favourites filter follow the list once it is there, and a favourite's heart comes off at a tap.
TEST_F(CatalogueSceneTest, HeartsAndTheFavouritesFilterFollowTheListWhenItArrives) {
    ProtocolServer family({{1703, {200, R"({"msgType":1704,"errCode":0,"favorites":[2,3]})", std::chrono::milliseconds(300)}},
                           {1705, {200, R"({"msgType":1706,"errCode":0})"}}});
    struct Restore {
        std::map<std::string, std::string> urls = WebRequestManager::defaultUrls;
        ~Restore() {
            WebRequestManager::defaultUrls = urls;
            GlobalStateData::session.clear();
        }
    } restore;
    WebRequestManager::defaultUrls = family.Urls();
    ThumbnailFactory& factory =
        ShownCatalogue({{1, "A", "a", "2024-03-01"}, {2, "B", "b", "2024-02-01"}, {3, "C", "c", "2024-01-01"}});
    ASSERT_TRUE(WebRequestManager::instance) << "the manager's own transport";
    WebRequestManager::instance->urls = family.Urls();
    GlobalStateData::session = "tok-1";
    FavoritesSaver& saver = FavoritesSaver::AddOnce(appManager->Object());
    saver.isEmbededOrNotInNetwork = false;  // server mode, whatever this machine's network
    saver.Initialize();
    Click("Canvas/SongMenu/Filters/Favorites");
    EXPECT_TRUE(Visible(factory).empty()) << "nothing is known yet";
    ASSERT_TRUE(RunUntil([&] { return saver.hashSet.has_value(); }, std::chrono::seconds(10)));
    EXPECT_FALSE(HeartOn(factory, ThumbnailOf(factory, "a")));
    EXPECT_TRUE(HeartOn(factory, ThumbnailOf(factory, "b")));
    EXPECT_TRUE(HeartOn(factory, ThumbnailOf(factory, "c")));
    EXPECT_EQ(Visible(factory), (std::vector<std::string>{"B", "C"})) << "the lit filter shows them at once";
    EXPECT_EQ(family.Count(1705) + family.Count(1701), 0) << "following the list sends nothing";

    Click(CardPath("B") + "/Heart");
    EXPECT_FALSE(HeartOn(factory, ThumbnailOf(factory, "b"))) << "taken off, not refused";
    ASSERT_TRUE(RunUntil([&] { return saver.RequestsRunning() == 0; }, std::chrono::seconds(10)));
    EXPECT_EQ(family.Count(1705), 1);
    EXPECT_EQ(std::set<std::int32_t>(saver.hashSet->begin(), saver.hashSet->end()), std::set<std::int32_t>{3});
}

// Twelve categories: the strip of hashtags scrolls by a drag, a chosen hashtag is brought into view
// however it was chosen, and the closed panel's chips shrink a word rather than break it.
// An idle catalogue asks for no frames; a choice that changes the row asks for the frames that
// show it, and then it rests again, its row showing the chosen cards.
TEST_F(CatalogueSceneTest, AnIdleCatalogueRestsAndAChoiceWakesItUntilTheRowShowsIt) {
    std::vector<SongRow> rows;
    for (int id = 1; id <= 30; ++id) rows.push_back({id, "Song " + std::to_string(id), "song" + std::to_string(id)});
    rows.push_back({31, "Dog", "dog", "2020-01-01", "Dogs"});
    ThumbnailFactory& factory = ShownCatalogue(rows);
    // Frames run (at most two seconds of them) until the engine asks for none.
    const auto rests = [] {
        for (int frame = 0; frame < 120 && Engine::IsBusy(); ++frame) Engine::RunFrame();
        return !Engine::IsBusy();
    };
    EXPECT_TRUE(rests()) << "the catalogue comes to rest";
    AutomationServer::FindByPath("Canvas/SongMenu/HashtagStrip/HashtagPanel/Dogs")->GetComponent<Toggle>()->SetIsOn(true);
    EXPECT_TRUE(Engine::IsBusy()) << "the row changed";
    EXPECT_TRUE(rests());
    EXPECT_EQ(Visible(factory), std::vector<std::string>{"Dog"});
    EXPECT_TRUE(Shown(CardPath("Dog")));
    EXPECT_FALSE(Shown(CardPath("Song 1")));
}

TEST_F(CatalogueSceneTest, TheHashtagStripScrollsAndKeepsTheChosenHashtagInView) {
    const std::vector<std::string> categories = {"Animals", "Dinosaurs", "Lullabies", "Vehicles", "Numbers",  "Colours",
                                                 "Seasons", "Bedtime",   "Alphabet",  "Family",   "Weather", "Christmas"};
    std::vector<SongRow> rows;
    for (std::size_t i = 0; i < categories.size(); ++i)
        rows.push_back({static_cast<int>(i + 1), "Song " + std::to_string(i), "song" + std::to_string(i), "2024-01-01", categories[i]});
    ShownCatalogue(rows);
    const std::string panel = "Canvas/SongMenu/HashtagStrip/HashtagPanel/";
    auto place = [](const std::string& path) {
        return AutomationServer::FindByPath(path)->GetComponent<RectTransform>()->WorldRect();
    };
    auto inView = [&](const std::string& hashtag) {
        const Rect strip = place("Canvas/SongMenu/HashtagStrip"), own = place(panel + hashtag);
        return own.x >= strip.x && own.x + own.width <= strip.x + strip.width;
    };
    auto on = [&](const std::string& hashtag) { return AutomationServer::FindByPath(panel + hashtag)->GetComponent<Toggle>()->IsOn(); };
    ASSERT_GT(place(panel + "Christmas").x, 1280) << "the last hashtag starts off screen";

    ASSERT_TRUE(PointerActions::Drag("Canvas/SongMenu/HashtagStrip", -1600, 0, 20).IsOk());
    for (int frame = 0; frame < 60; ++frame) Engine::RunFrame();
    EXPECT_TRUE(inView("Christmas")) << "dragged to the end";
    EXPECT_FALSE(inView("All"));
    Click(panel + "Christmas");
    EXPECT_TRUE(on("Christmas"));
    EXPECT_EQ(Visible(*FindObjectOfType<ThumbnailFactory>()), std::vector<std::string>{"Song 11"});

    // Chosen by the rules, out of view: every category makes "All", which is brought back.
    for (const std::string& category : categories)
        if (category != "Christmas") AutomationServer::FindByPath(panel + category)->GetComponent<Toggle>()->SetIsOn(true);
    EXPECT_TRUE(on("All"));
    EXPECT_TRUE(inView("All"));
    AutomationServer::FindByPath(panel + "Weather")->GetComponent<Toggle>()->SetIsOn(true);
    EXPECT_TRUE(inView("Weather"));

    // Closed with a long word chosen: its chip shrinks the word rather than breaking it.
    AutomationServer::FindByPath(panel + "Dinosaurs")->GetComponent<Toggle>()->SetIsOn(true);
    Click("Canvas/SongMenu/HashtagSwitch");
    ASSERT_TRUE(PointerActions::Screenshot(Screenshots() / "Rud_Udi_Songs-hashtag-chips.png").IsOk());
    for (const char* chip : {"Weather", "Dinosaurs"}) {
        SCOPED_TRACE(chip);
        const std::string path = std::string("Canvas/SongMenu/SelectedHashtags/") + chip;
        ASSERT_TRUE(Shown(path));
        const Text& name = *AutomationServer::FindByPath(path + "/Name")->GetComponent<Text>();
        const Rect box = place(path + "/Name");
        const TextLayout& drawn =
            renderer->Fonts().Layout(name.text, renderer->TextPixelSize(name.DrawnFontSize()), static_cast<int>(box.width));
        EXPECT_FALSE(drawn.wordBroken) << name.DrawnFontSize();
        EXPECT_EQ(drawn.lines.size(), 1u);
    }
    Click("Canvas/SongMenu/HashtagSwitch");
    EXPECT_TRUE(inView("Weather") || inView("Dinosaurs")) << "opened again on a chosen hashtag";
}

// Every button and toggle of the catalogue and the player plays its sound through the sound
// manager's outlet or the scene's toggle sound: what the null output plays is kept and looked at.
TEST_F(CatalogueSceneTest, EveryTapOfTheCatalogueAndThePlayerSounds) {
    ServeSong("hokey");
    ShownCatalogue({{1, "Hokey", "hokey", "2024-03-01", "Animals"}, {2, "Twinkle", "twinkle", "2024-02-01", "Stars"}}, {"hokey"});
    appManager->Object().AddComponent<AudioSource>().playOnAwake = false;  // as the first scene gives it one
    appManager->useWebServer = false;
    FavoritesSaver::AddOnce(appManager->Object());
    AudioMixer& mixer = AudioOutput::Mixer();
    mixer.SetCapture(true);
    auto loudest = [&mixer] {
        float peak = 0;
        for (float sample : mixer.Captured()) peak = std::max(peak, std::fabs(sample));
        mixer.ClearCaptured();
        return peak;
    };
    for (int frame = 0; frame < 30; ++frame) Engine::RunFrame();
    EXPECT_EQ(loudest(), 0.0f) << "the catalogue opens quietly";
    const std::vector<std::string> taps = {
        CardPath("Hokey"),
        "PlayerCanvas/Controls/AboveTap/BackButton",
        CardPath("Twinkle") + "/Heart",
        "Canvas/SongMenu/HashtagStrip/HashtagPanel/Stars",
        "Canvas/SongMenu/Filters/Newest",
        "Canvas/SongMenu/Filters/Favorites",
        "Canvas/SongMenu/HashtagSwitch",
        "Canvas/SongMenu/HashtagSwitch",
        "Canvas/SongMenu/OpenSearch",
        "Canvas/SearchMenu/SearchField/SearchButton",
        "Canvas/SearchMenu/CloseSearch",
        "Canvas/StorageButton",
        "Canvas/ParentsButton",
    };
    for (const std::string& tap : taps) {
        SCOPED_TRACE(tap);
        if (tap.find("PlayerCanvas") == 0) {
            ASSERT_TRUE(RunUntil([] { return Player().IsPlaying(); }));
        }
        Click(tap);
        for (int frame = 0; frame < 12; ++frame) Engine::RunFrame();
        EXPECT_GT(loudest(), 0.05f);
    }
    mixer.SetCapture(false);
}

// The parents' button opens the kid lock.
TEST_F(CatalogueSceneTest, TheParentsButtonOpensTheKidLock) {
    RegisterPopupScenes();
    ShownCatalogue({{1, "Solo", "solo"}});
    EXPECT_FALSE(Shown("KidsLockPopup/Panel/ButtonGrid"));
    Click("Canvas/ParentsButton");
    EXPECT_TRUE(Engine::RunUntil([] { return Shown("KidsLockPopup/Panel/ButtonGrid"); }, 30));
    EXPECT_TRUE(KidLockPopup::kidsUnlock) << "the gate answers the parents' button";
}

}  // namespace
