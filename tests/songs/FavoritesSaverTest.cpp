// The favourites store against a real server on 127.0.0.1 (server mode) and the preferences store
// (local mode).

#include "FavoritesFixture.h"

#include "common/OfflineMode.h"
#include "songs/PendingFavorites.h"

#include <set>

namespace {
using FavoritesSaverTest = FavoritesFixture;

TEST_F(FavoritesSaverTest, AsksForTheListOnceTheLoginHasASession) {
    GlobalStateData::session.clear();
    Answer({200, ListAnswer(R"("favorites":[4])")});
    MakeSaver();
    for (int frame = 0; frame < 10; ++frame) Engine::RunFrame();
    EXPECT_EQ(PostCount(), 0u);
    GlobalStateData::session = "tok-2";
    ASSERT_TRUE(RunUntil([this] { return PostCount() == 1; }));
    ASSERT_TRUE(Settled());
    EXPECT_EQ(PostedBody(0), nlohmann::json::parse(R"({"msgType":1703,"session":"tok-2"})"));
    ASSERT_TRUE(saver->hashSet);
    EXPECT_TRUE(saver->GetState(4));
    EXPECT_FALSE(saver->GetState(5));
}

// Whatever the list answer, the store ends with the server's set or none, and only a transport
// failure tells the user. Without a set a heart change is refused and the list is asked for again.
TEST_F(FavoritesSaverTest, ListAnswersGiveTheServersSetOrNone) {
    struct Case {
        const char* what;
        Reply reply;
        std::optional<std::set<std::int32_t>> set;
        bool box;
    };
    const Case cases[] = {
        {"ids, duplicates and unknown songs", {200, ListAnswer(R"("favorites":[3,5,5,99999])")}, std::set<std::int32_t>{3, 5, 99999}, false},
        {"an empty list", {200, ListAnswer(R"("favorites":[])")}, std::set<std::int32_t>{}, false},
        {"no favorites member", {200, ListAnswer("")}, std::nullopt, false},
        {"a null list", {200, ListAnswer(R"("favorites":null)")}, std::nullopt, false},
        {"an error code", {200, R"({"msgType":1704,"errCode":1,"favorites":[3]})"}, std::nullopt, false},
        {"no error code", {200, R"({"msgType":1704,"favorites":[3]})"}, std::nullopt, false},
        {"an empty body", {200, ""}, std::nullopt, false},
        {"a list of texts", {200, ListAnswer(R"("favorites":["3"])")}, std::nullopt, true},
        {"an HTTP error", {500, "{}"}, std::nullopt, true},
        {"a time-out", {200, ListAnswer(R"("favorites":[3])"), 1500ms}, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        SaverWithList(c.reply);
        EXPECT_EQ(saver->hashSet ? std::optional(Sorted(*saver->hashSet)) : std::nullopt, c.set);
        EXPECT_EQ(MessageBoxPopup::message, c.box ? CommonExtension::ToLocalizedText("DNS_FAILURE") : "");
        if (c.set) continue;
        EXPECT_FALSE(saver->GetState(3));
        Answer({200, ListAnswer(R"("favorites":[3])"), 300ms});
        EXPECT_FALSE(saver->SetState(7, true));
        EXPECT_FALSE(saver->SetState(3, false));  // one list request at a time
        ASSERT_TRUE(Settled());
        ASSERT_EQ(PostCount(), 2u);
        EXPECT_EQ(PostedBody(1)["msgType"], 1703);
        EXPECT_TRUE(saver->GetState(3));
        EXPECT_TRUE(saver->SetState(7, true));
        ASSERT_TRUE(Settled());
    }
}

TEST_F(FavoritesSaverTest, ChangesReachTheSetOnlyWhenTheServerConfirmsThem) {
    SaverWithList({200, ListAnswer(R"("favorites":[1])")});
    Answer({200, addAnswer, 200ms});
    EXPECT_TRUE(saver->SetState(2, true));
    // Off again before the server confirmed the add: not in the set yet, refused.
    EXPECT_FALSE(saver->SetState(2, false));
    EXPECT_FALSE(saver->GetState(2));
    ASSERT_TRUE(Settled());
    ASSERT_EQ(PostCount(), 2u);
    EXPECT_EQ(PostedBody(1), nlohmann::json::parse(R"({"msgType":1701,"session":"tok-1","songsMid":2})"));
    EXPECT_TRUE(saver->GetState(2));
    EXPECT_FALSE(saver->SetState(1, true));  // already a favourite

    Answer({200, removeAnswer});
    EXPECT_TRUE(saver->SetState(1, false));
    EXPECT_TRUE(saver->GetState(1));
    ASSERT_TRUE(Settled());
    ASSERT_EQ(PostCount(), 3u);
    EXPECT_EQ(PostedBody(2), nlohmann::json::parse(R"({"msgType":1705,"session":"tok-1","songsMid":1})"));
    EXPECT_FALSE(saver->GetState(1));
    EXPECT_FALSE(saver->SetState(1, false));  // no longer a favourite
    EXPECT_EQ(PostCount(), 3u);
    EXPECT_EQ(MessageBoxPopup::message, "");
}

// A failed answer leaves the set as the server has it; only transport failures of adds are shown.
TEST_F(FavoritesSaverTest, FailedChangesLeaveTheSetAsItWas) {
    struct Case {
        const char* what;
        bool isOn;
        Reply reply;
        bool box;
    };
    const Case cases[] = {
        {"an add refused by the server", true, {200, R"({"msgType":1702,"errCode":1})"}, false},
        {"an add without error code", true, {200, R"({"msgType":1702})"}, false},
        {"an add timed out", true, {200, addAnswer, 1500ms}, true},
        {"an add with an HTTP error", true, {404, "{}"}, true},
        {"a removal refused by the server", false, {200, R"({"msgType":1706,"errCode":1})"}, false},
        {"a removal timed out", false, {200, removeAnswer, 1500ms}, false},
        {"a removal with an HTTP error", false, {500, "{}"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        SaverWithList({200, ListAnswer(R"("favorites":[1])")});
        Answer(c.reply);
        const std::int32_t song = c.isOn ? 2 : 1;
        EXPECT_TRUE(saver->SetState(song, c.isOn));
        ASSERT_TRUE(Settled());
    ASSERT_EQ(PostCount(), 2u);
        EXPECT_EQ(Sorted(*saver->hashSet), std::set<std::int32_t>{1});
        EXPECT_EQ(MessageBoxPopup::message, c.box ? CommonExtension::ToLocalizedText("DNS_FAILURE") : "");
        // The heart kept the user's choice; changing it back is refused, as the set never changed.
        EXPECT_FALSE(saver->SetState(song, !c.isOn));
    }
}

TEST_F(FavoritesSaverTest, TheFilterLimitsConfirmedFavouritesWithAPopup) {
    SaverWithList({200, ListAnswer(R"("favorites":[1])")});
    // The limit counts confirmed favourites: two quick taps before the answers both go through.
    Answer({200, addAnswer, 200ms});
    EXPECT_TRUE(saver->SetState(2, true));
    EXPECT_TRUE(saver->SetState(3, true));
    ASSERT_TRUE(Settled());
    ASSERT_EQ(PostCount(), 3u);
    EXPECT_EQ(saver->hashSet->size(), 3u);
    EXPECT_EQ(OpenPopupText(), "");

    EXPECT_FALSE(saver->SetState(4, true));
    EXPECT_EQ(OpenPopupText(), "You can't add more than 2 songs in Favorites.");
    EXPECT_FALSE(saver->GetState(4));
    EXPECT_EQ(saver->RequestsRunning(), 0);  // nothing sent
    EXPECT_EQ(PostCount(), 3u);

    // The catalogue's filter holds 20: the popup says so.
    filter->numberOfSongs = 20;
    EXPECT_EQ(FavoritesSaver::LimitText(filter->NumberOfSongs()), "You can't add more than 20 songs in Favorites.");
    EXPECT_TRUE(saver->SetState(4, true));
}

// Every way into the local mode: nothing is asked of a server, each song's state is a preference
// under its id in decimal, no limit applies, and the mode stays when the network changes.
TEST_F(FavoritesSaverTest, LocalModeKeepsEachSongInThePreferences) {
    enum class Why { Embedded, NoNetwork, NoServer };
    for (Why why : {Why::Embedded, Why::NoNetwork, Why::NoServer}) {
        SCOPED_TRACE(static_cast<int>(why));
        Restart();
        if (why == Why::Embedded) FindObjectOfType<EmbededChecker>()->isEmbeded = true;
        if (why == Why::NoNetwork) DeviceOverrides::SetReachability(NetworkReachability::NotReachable);
        if (why == Why::NoServer) {
            // Inactive, so only its settings exist: the store reads nothing else of it.
            SceneObject& object = SceneObject::Create("Manager");
            object.SetActive(false);
            AppManager::_instance = &object.AddComponent<AppManager>();
            AppManager::_instance->useWebServer = false;
        }
        MakeSaver();
        DeviceOverrides::SetReachability(NetworkReachability::ReachableViaLocalAreaNetwork);
        EXPECT_TRUE(saver->isEmbededOrNotInNetwork);
        for (std::int32_t song : {42, 43, 44, 45}) EXPECT_TRUE(saver->SetState(song, true));
        EXPECT_TRUE(saver->SetState(43, false));
        EXPECT_EQ(Preferences::Instance().GetInt("42"), 1);
        EXPECT_EQ(Preferences::Instance().GetInt("43"), 0);
        EXPECT_TRUE(saver->GetState(42));
        EXPECT_FALSE(saver->GetState(43));
        EXPECT_FALSE(saver->GetState(46));
        saver->Initialize();
        for (int frame = 0; frame < 10; ++frame) Engine::RunFrame();
        EXPECT_EQ(PostCount(), 0u);
        EXPECT_EQ(OpenPopupText(), "");
    }
}

TEST_F(FavoritesSaverTest, OneStoreReachedByHeartsThroughTheirSeam) {
    EXPECT_EQ(FavoriteStates::instance, nullptr);
    SaverWithList({200, ListAnswer(R"("favorites":[8])")});
    ASSERT_EQ(FavoriteStates::instance, saver);
    EXPECT_EQ(&FavoritesSaver::AddOnce(saver->Object()), saver);  // added once: one store, one list request
    ASSERT_TRUE(Settled());
    EXPECT_EQ(PostCount(), 1u);
    EXPECT_TRUE(FavoriteStates::instance->GetState(8));
    SceneObject::Destroy(&saver->Object());
    Engine::RunFrame();
    EXPECT_EQ(FavoriteStates::instance, nullptr);
}
}  // namespace

// Hearts given without the network follow the local store for the run and wait in the settings
// store; the next server list sends what it does not show yet (the last change of a song counts),
// once, and the list is what the hearts show.
TEST_F(FavoritesSaverTest, ChangesMadeWithoutTheNetworkAreSentAfterTheNextList) {
    Restart();
    PendingFavorites::Clear();
    OfflineMode::active = true;
    MakeSaver();
    EXPECT_TRUE(saver->isEmbededOrNotInNetwork);
    EXPECT_TRUE(saver->SetState(5, true));
    EXPECT_TRUE(saver->SetState(6, true));
    EXPECT_TRUE(saver->SetState(6, false));  // the last change: off, which the server shows already
    EXPECT_TRUE(saver->SetState(7, true));   // on the server already
    EXPECT_TRUE(saver->SetState(8, false));  // on the server: taken off
    EXPECT_TRUE(saver->GetState(5));
    for (int frame = 0; frame < 10; ++frame) Engine::RunFrame();
    EXPECT_EQ(PostCount(), 0u);
    OfflineMode::active = false;

    // The next start's store (the settings store is the same).
    const auto nextStart = [this] {
        SceneObject::Destroy(&saver->Object());
        Engine::RunFrame();
    };
    nextStart();
    filter->numberOfSongs = 5;  // the limit still holds; here it leaves room
    Answer({200, ListAnswer(R"("favorites":[7,8])")});
    MakeSaver();
    ASSERT_TRUE(RunUntil([this] { return PostCount() == 3 && saver->RequestsRunning() == 0; })) << PostCount();
    // Changes of different songs are independent requests: they may reach the server in either order.
    const std::set<nlohmann::json> sent = {PostedBody(1), PostedBody(2)};
    EXPECT_EQ(sent, (std::set<nlohmann::json>{nlohmann::json::parse(R"({"msgType":1701,"session":"tok-1","songsMid":5})"),
                                              nlohmann::json::parse(R"({"msgType":1705,"session":"tok-1","songsMid":8})")}));
    EXPECT_TRUE(PendingFavorites::Load().empty());

    nextStart();
    postsBefore = Posts().size();
    SaverWithList({200, ListAnswer(R"("favorites":[5,7])")});
    EXPECT_EQ(PostCount(), 1u) << "sent once";
}

TEST(PendingFavoritesTest, TheQueueTextReadsBackAndADamagedEntryLosesOnlyItself) {
    struct Case {
        const char* text;
        PendingFavorites::Changes changes;
    };
    const Case cases[] = {
        {"", {}},
        {"5:1,8:0", {{5, true}, {8, false}}},
        {"5:1,5:0", {{5, false}}},
        {"5:1,x:1,7:2,:1,9,-3:1,12a:0,4:0", {{5, true}, {-3, true}, {4, false}}},
        {",,,6:1,", {{6, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(PendingFavorites::Parse(c.text), c.changes);
        EXPECT_EQ(PendingFavorites::Parse(PendingFavorites::Format(c.changes)), c.changes);
    }
    EXPECT_EQ(PendingFavorites::Format({{8, false}, {5, true}}), "5:1,8:0");
}
