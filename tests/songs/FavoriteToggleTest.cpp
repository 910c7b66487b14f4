// The favourites filter over a row of cards whose hearts are plain toggles, and hearts wired to the
// store as a thumbnail wires its own: refused changes put the heart back without a second change.

#include "FavoritesFixture.h"

#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "ui/UIEventSyncExtension.h"

#include <string>
#include <vector>

namespace {
class FavoriteToggleTest : public FavoritesFixture {
protected:
    void SetUp() override {
        FavoritesFixture::SetUp();
        row = &SceneObject::Create("Row");
        for (int song = 0; song < 5; ++song) {
            SceneObject& card = SceneObject::Create("Song" + std::to_string(song), row);
            hearts.push_back(&SceneObject::Create("Heart", &card).AddComponent<Toggle>());
            cards.push_back(&card);
        }
        SceneObject& object = SceneObject::Create("Favorites");
        filterToggle = &object.AddComponent<Toggle>();
        favorites = &object.AddComponent<FavoriteToggle>();
        favorites->numberOfSongs = 3;
        // The catalogue's row, as plain objects: a shown card is an active one, in sibling order.
        favorites->hearts = [this] {
            std::vector<bool> on;
            for (Toggle* heart : hearts) on.push_back(heart->IsOn());
            return on;
        };
        favorites->showOnly = [this](const std::vector<std::size_t>& places) {
            for (SceneObject* card : cards) card->SetActive(false);
            for (std::size_t place : places) {
                cards[place]->SetActive(true);
                cards[place]->SetAsLastSibling();
            }
        };
        favorites->resetFromStart = [this] { ++resets; };
    }

    // The names of the visible cards, in row order.
    std::vector<std::string> Shown() const {
        std::vector<std::string> names;
        for (std::size_t index = 0; index < row->ChildCount(); ++index)
            if (SceneObject* card = row->GetChild(index); card->IsActiveSelf()) names.push_back(card->name);
        return names;
    }
    // As a thumbnail does: the heart shows the store's state, a refused change puts it back.
    void WireHeart(int song) {
        Toggle* heart = hearts[song];
        heart->SetIsOn(FavoriteStates::instance->GetState(song));
        heart->onValueChanged.Add([heart, song](bool isOn) {
            if (!FavoriteStates::instance->SetState(song, isOn)) UIEventSyncExtension::SetValue(*heart, !isOn);
        });
    }

    SceneObject* row = nullptr;
    std::vector<SceneObject*> cards;
    std::vector<Toggle*> hearts;
    Toggle* filterToggle = nullptr;
    FavoriteToggle* favorites = nullptr;
    int resets = 0;
};

TEST_F(FavoriteToggleTest, ShowsTheFirstHeartedCardsInCreationOrder) {
    for (int song : {4, 3, 2, 0}) hearts[song]->SetIsOn(true);
    for (SceneObject* card : cards) card->SetAsFirstSibling();  // a previous filter's order: 4 3 2 1 0
    filterToggle->SetIsOn(true);
    EXPECT_EQ(resets, 0);  // not initialized: the catalogue is not built yet
    filterToggle->SetIsOn(false);

    favorites->Initialize();
    favorites->Initialize();  // once only
    filterToggle->SetIsOn(true);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Song0", "Song2", "Song3"}));
    EXPECT_EQ(resets, 1);

    // Off shows nothing of its own; a heart changed a moment ago counts at the next selection.
    filterToggle->SetIsOn(false);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Song0", "Song2", "Song3"}));
    hearts[0]->SetIsOn(false);
    hearts[1]->SetIsOn(true);
    filterToggle->SetIsOn(true);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Song1", "Song2", "Song3"}));
    EXPECT_EQ(resets, 2);
}

TEST_F(FavoriteToggleTest, HeartsPastTheLimitGoBackWithThePopup) {
    favorites->numberOfSongs = 2;
    SaverWithList({200, ListAnswer(R"("favorites":[0])")});
    saver->favoriteToggle = favorites;
    for (int song = 0; song < 5; ++song) WireHeart(song);
    EXPECT_TRUE(hearts[0]->IsOn());

    Answer({200, addAnswer});
    hearts[1]->SetIsOn(true);
    ASSERT_TRUE(Settled());
    hearts[2]->SetIsOn(true);
    EXPECT_FALSE(hearts[2]->IsOn());
    EXPECT_EQ(OpenPopupText(), "You can't add more than 2 songs in Favorites.");
    EXPECT_EQ(PostCount(), 2u);

    favorites->Initialize();
    filterToggle->SetIsOn(true);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Song0", "Song1"}));
}

TEST_F(FavoriteToggleTest, AHeartWithoutTheServersListGoesBackAndTheListIsAskedAgain) {
    SaverWithList({500, "{}"});
    for (int song = 0; song < 5; ++song) WireHeart(song);
    Answer({200, ListAnswer(R"("favorites":[3])")});
    hearts[1]->SetIsOn(true);
    EXPECT_FALSE(hearts[1]->IsOn());
    ASSERT_TRUE(Settled());
    EXPECT_EQ(PostedBody(1)["msgType"], 1703);
    // The set is there now; a catalogue built again shows it, and a tap goes through.
    EXPECT_TRUE(saver->GetState(3));
    Answer({200, addAnswer});
    hearts[1]->SetIsOn(true);
    EXPECT_TRUE(hearts[1]->IsOn());
    ASSERT_TRUE(Settled());
    EXPECT_TRUE(saver->GetState(1));
}

// The store outlives scenes; after each load it uses that scene's filter and popups, or none.
TEST_F(FavoriteToggleTest, TheStoreFindsEachLoadedScenesFilterAndPopups) {
    SaverWithList({200, ListAnswer(R"("favorites":[])")});
    SceneObject::DontDestroyOnLoad(saver->Object());
    SceneObject::DontDestroyOnLoad(WebRequestManager::instance->Object());
    SceneManager::Register("Catalogue", [](Scene&) {
        SceneObject& object = SceneObject::Create("Favorites");
        object.AddComponent<Toggle>();
        object.AddComponent<FavoriteToggle>().numberOfSongs = 20;
        SceneObject::Create("PopupManager").AddComponent<PopupManager>();
    });
    SceneManager::Register("Empty", [](Scene&) {});
    SceneManager::LoadScene("Catalogue", LoadSceneMode::Single);
    ASSERT_TRUE(RunUntil([this] { return saver->favoriteToggle && saver->favoriteToggle->NumberOfSongs() == 20; }));
    EXPECT_TRUE(saver->popupManager);
    SceneManager::LoadScene("Empty", LoadSceneMode::Single);
    ASSERT_TRUE(RunUntil([this] { return !saver->favoriteToggle; }));
    EXPECT_FALSE(saver->popupManager);
}
}  // namespace
