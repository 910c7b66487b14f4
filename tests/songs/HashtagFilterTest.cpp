// The hashtags, the filters and the search over the catalogue scene as the application builds it:
// every selection is made on the scene's own toggles and buttons.

#include "CatalogueFixture.h"

#include "engine/widgets/Button.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/Toggle.h"
#include "songs/CustomizeToggle.h"
#include "songs/FindContents.h"
#include "songs/HashtagManager.h"
#include "songs/MenuSwitch.h"
#include "songs/MostViewedToggle.h"
#include "songs/NewestToggle.h"

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {
using Names = std::vector<std::string>;

const std::string star = "\U0001F31F Star light";
const std::string byeol = "반짝반짝 작은 별";

// Two categories differ only by a trailing space; a song without a file still gives its hashtag.
const std::vector<SongRow> songs = {
    {1, "Cat song", "cat", "2024-03-01", "Animals", 5},
    {2, "Dog song", "dog", "2024-01-01", "Animals ", 9},
    {3, "Bus song", "bus", "2024-02-01", "Vehicles", 5},
    {4, star, "star", "2024-02-01", "Night", 1, "Bedtime"},
    {5, byeol, "byeol", "2023-01-01", "Night", 7, "Lullabies"},
    {6, "No file", std::nullopt, "2025-01-01", "Ghost", 100},
};
const Names allNewestFirst = {"Cat song", "Bus song", star, "Dog song", byeol};  // equal dates: table order

class HashtagFilterTest : public CatalogueFixture {
protected:
    ThumbnailFactory& Build(const std::vector<SongRow>& rows, int newestCount = 12, int mostViewedCount = 12) {
        LoadSongs(rows);
        ReadyManager();
        MarkInitialized();
        CatalogueScene::Build();
        FindObjectOfType<EmbededChecker>()->isEmbeded = false;
        FindObjectOfType<NewestToggle>()->numberOfSongs = newestCount;
        FindObjectOfType<MostViewedToggle>()->numberOfSongs = mostViewedCount;
        Engine::RunFrame();
        return *FindObjectOfType<ThumbnailFactory>();
    }
    static Toggle& ToggleNamed(const std::string& parent, const std::string& name) {
        for (const auto& child : FindObjectByName(parent)->Children())
            if (child->name == name) return *child->GetComponent<Toggle>();
        throw std::runtime_error("no toggle " + name);
    }
    static SceneObject* FindObjectByName(const std::string& name) {
        SceneObject* found = nullptr;
        for (const auto& root : FindObjectsOfType<Toggle>(IncludeInactive::Yes))
            if (SceneObject* parent = root->Object().Parent(); parent && parent->name == name) found = parent;
        return found;
    }
    static Names SelectedHashtags() {
        Names on;
        for (const auto& child : FindObjectByName("HashtagPanel")->Children())
            if (child->GetComponent<Toggle>()->IsOn()) on.push_back(child->name);
        return on;
    }
};

TEST_F(HashtagFilterTest, HashtagsInTableOrderAndTheCatalogueOpensOnAllNewestFirst) {
    ThumbnailFactory& factory = Build(songs);
    EXPECT_EQ(FindObjectOfType<HashtagManager>()->Hashtags(), (Names{"All", "Animals", "Animals ", "Vehicles", "Night", "Ghost"}));
    EXPECT_EQ(SelectedHashtags(), Names{"All"});
    EXPECT_EQ(Visible(factory), allNewestFirst);
}

TEST_F(HashtagFilterTest, SelectingHashtags) {
    struct Case {
        const char* what;
        Names taps;  // toggles switched on in turn, "All" being on first
        Names selected;
        Names visible;
    };
    const std::vector<Case> cases = {
        {"one hashtag turns All off", {"Animals"}, {"Animals"}, {"Cat song"}},
        {"two merge newest first", {"Animals", "Night"}, {"Animals", "Night"}, {"Cat song", star, byeol}},
        {"a trailing space is its own hashtag", {"Animals ", "Vehicles"}, {"Animals ", "Vehicles"}, {"Bus song", "Dog song"}},
        {"every hashtag is All", {"Animals", "Animals ", "Vehicles", "Night", "Ghost"}, {"All"}, allNewestFirst},
        {"All turns the others off", {"Night", "All"}, {"All"}, allNewestFirst},
    };
    ThumbnailFactory& factory = Build(songs);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ToggleNamed("HashtagPanel", "All").SetIsOn(true);
        for (const std::string& tap : c.taps) ToggleNamed("HashtagPanel", tap).SetIsOn(true);
        EXPECT_EQ(SelectedHashtags(), c.selected);
        EXPECT_EQ(Visible(factory), c.visible);
    }
    // The last hashtag switched off comes back on: the row is never left without a selection.
    ToggleNamed("HashtagPanel", "Vehicles").SetIsOn(true);
    ToggleNamed("HashtagPanel", "Vehicles").SetIsOn(false);
    EXPECT_EQ(SelectedHashtags(), Names{"Vehicles"});
    EXPECT_EQ(Visible(factory), Names{"Bus song"});
}

// Each filter clears the hashtags and shows its own selection in its order; a song without a file
// leaves a gap rather than being replaced.
TEST_F(HashtagFilterTest, EachFilterShowsItsSelection) {
    struct Case {
        const char* filter;
        Names visible;
    };
    const std::vector<Case> cases = {
        {"MostViewed", {"Dog song", byeol, "Cat song", "Bus song", star}},  // equal counts: table order
        {"Newest", allNewestFirst},
        {"Customize", {star, byeol}},  // every customize text, newest first
        {"Favorites", {}},             // no heart on yet
    };
    ThumbnailFactory& factory = Build(songs);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        ToggleNamed("Filters", c.filter).SetIsOn(true);
        EXPECT_TRUE(SelectedHashtags().empty());
        EXPECT_EQ(Visible(factory), c.visible);
    }
    ToggleNamed("HashtagPanel", "Night").SetIsOn(true);
    EXPECT_FALSE(ToggleNamed("Filters", "Favorites").IsOn()) << "a hashtag clears the filter";
    EXPECT_EQ(Visible(factory), (Names{star, byeol}));
    // The newest song of the group labels it, though an older one carries another text.
    EXPECT_EQ(FindObjectOfType<CustomizeToggle>()->Title()->text, "Bedtime");
}

// The four filters are one group: at most one is lit, and the row shows the lit one's songs.
TEST_F(HashtagFilterTest, OneFilterAtATimeIsLitAndShown) {
    struct Case {
        const char* what;
        Names taps;
        const char* lit;
        Names visible;
    };
    const Names mostViewed = {"Dog song", byeol, "Cat song", "Bus song", star};
    const std::vector<Case> cases = {
        {"a second filter puts out the first", {"MostViewed", "Newest"}, "Newest", allNewestFirst},
        {"the lit one tapped again stays", {"MostViewed", "Newest", "Newest"}, "Newest", allNewestFirst},
        {"back to the first", {"Newest", "MostViewed"}, "MostViewed", mostViewed},
        {"favourites after the others, with no hearts", {"MostViewed", "Newest", "Customize", "Favorites"}, "Favorites", {}},
    };
    ThumbnailFactory& factory = Build(songs);
    const Names filters = {"MostViewed", "Newest", "Customize", "Favorites"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ToggleNamed("HashtagPanel", "All").SetIsOn(true);
        for (const std::string& tap : c.taps) {
            Toggle& filter = ToggleNamed("Filters", tap);
            filter.OnPointerClick(PointerEventData{});
        }
        Names lit;
        for (const std::string& filter : filters)
            if (ToggleNamed("Filters", filter).IsOn()) lit.push_back(filter);
        EXPECT_EQ(lit, Names{c.lit});
        EXPECT_EQ(Visible(factory), c.visible);
        EXPECT_TRUE(SelectedHashtags().empty());
    }
    ToggleNamed("HashtagPanel", "Animals").SetIsOn(true);
    for (const std::string& filter : filters) EXPECT_FALSE(ToggleNamed("Filters", filter).IsOn()) << filter;
}

// A short selection cuts a tie at its limit by table order; a song without a file still takes its
// place in the count.
TEST_F(HashtagFilterTest, AShortSelectionCutsTiesAtItsLimitInTableOrder) {
    struct Case {
        const char* filter;
        Names visible;
    };
    const std::vector<Case> cases = {
        {"MostViewed", {"Dog song", byeol, "Cat song"}},  // 100 (no file), 9, 7, 5: Bus's 5 comes later
        {"Newest", {"Cat song", "Bus song"}},             // 2025 (no file), 2024-03, 2024-02: the star's 2024-02 comes later
    };
    ThumbnailFactory& factory = Build(songs, 3, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        ToggleNamed("Filters", c.filter).SetIsOn(true);
        EXPECT_EQ(Visible(factory), c.visible);
    }
}

TEST_F(HashtagFilterTest, NewSongBadgesMarkTheNewestInEveryView) {
    ThumbnailFactory& factory = Build(songs, 3);  // the newest three: the song without a file, Cat, Bus
    Names badged;
    for (SongCard* thumbnail : factory.Cards())
        if (thumbnail->IsNew()) badged.push_back(std::string(thumbnail->SongInfo().Name));
    EXPECT_EQ(badged, (Names{"Cat song", "Bus song"}));
    ToggleNamed("HashtagPanel", "Animals").SetIsOn(true);
    EXPECT_TRUE(ViewOf(factory, "cat").NewImage()->IsActiveSelf());
    ToggleNamed("HashtagPanel", "All").SetIsOn(true);
    EXPECT_FALSE(ViewOf(factory, "star").NewImage()->IsActiveSelf()) << "a display shows its own card's badge only";
    EXPECT_TRUE(ViewOf(factory, "bus").NewImage()->IsActiveSelf());
}

TEST_F(HashtagFilterTest, NoCustomizeTextLeavesTheFilterEmptyAndItsPicture) {
    ThumbnailFactory& factory = Build({{1, "Cat song", "cat", "2024-03-01", std::nullopt}, {2, "Dog song", "dog", "2024-01-01", ""}});
    // A NULL category and an empty one are the same hashtag "", selectable like any other.
    EXPECT_EQ(FindObjectOfType<HashtagManager>()->Hashtags(), (Names{"All", ""}));
    const std::string picture = FindObjectOfType<CustomizeToggle>()->Title()->text;
    ToggleNamed("Filters", "Customize").SetIsOn(true);
    EXPECT_TRUE(Visible(factory).empty());
    EXPECT_EQ(FindObjectOfType<CustomizeToggle>()->Title()->text, picture);
    ToggleNamed("HashtagPanel", "").SetIsOn(true);
    EXPECT_EQ(SelectedHashtags(), Names{"All"}) << "the only category is every category";
    EXPECT_EQ(Visible(factory), (Names{"Cat song", "Dog song"}));
}

// Closed, the panel leaves a small image for each chosen hashtag, kept up to date while it is shut.
TEST_F(HashtagFilterTest, TheHashtagSwitchOpensAndClosesThePanel) {
    Build(songs);
    SceneObject* panel = FindObjectByName("HashtagPanel")->Parent();  // the strip the toggles scroll in
    SceneObject* collapsed = panel->Parent()->Find("SelectedHashtags");
    auto shownImages = [collapsed] {
        Names shown;
        for (const auto& image : collapsed->Children())
            if (image->IsActiveSelf()) shown.push_back(image->name);
        return shown;
    };
    Toggle& hashtagSwitch = *panel->Parent()->Find("HashtagSwitch")->GetComponent<Toggle>();
    EXPECT_TRUE(panel->IsActiveSelf());
    EXPECT_FALSE(collapsed->IsActiveSelf());
    hashtagSwitch.SetIsOn(false);
    EXPECT_FALSE(panel->IsActiveSelf());
    EXPECT_TRUE(collapsed->IsActiveSelf());
    EXPECT_EQ(shownImages(), Names{"All"});
    ToggleNamed("HashtagPanel", "Animals ").SetIsOn(true);
    ToggleNamed("HashtagPanel", "Night").SetIsOn(true);
    EXPECT_EQ(shownImages(), (Names{"Animals ", "Night"}));
    hashtagSwitch.SetIsOn(true);
    EXPECT_TRUE(panel->IsActiveSelf());
    EXPECT_FALSE(collapsed->IsActiveSelf());
}

TEST_F(HashtagFilterTest, SearchShowsMatchingNamesAndClosingItRestoresTheRow) {
    ThumbnailFactory& factory = Build(songs);
    ToggleNamed("HashtagPanel", "Animals").SetIsOn(true);
    ToggleNamed("HashtagPanel", "Vehicles").SetIsOn(true);
    const Names before = Visible(factory);
    FindObjectByName("SongMenu")->Find("OpenSearch")->GetComponent<Button>()->Press();
    Engine::RunFrame();  // the field listens from its first frame
    EXPECT_TRUE(Visible(factory).empty());
    auto* search = FindObjectOfType<FindContents>();
    ASSERT_NE(search, nullptr);
    struct Case {
        std::string input;
        Names visible;  // in the row's present order
    };
    const std::vector<Case> cases = {
        {"SONG", {"Dog song", "Cat song", "Bus song"}},  // capitals find lower case
        {"og so", {"Dog song"}},                          // a part in the middle of a name
        {"🌟", {star}},
        {"작은", {byeol}},
        {"", {star, "Dog song", byeol, "Cat song", "Bus song"}},
        {"zebra", {}},
    };
    // The row's order is the one the hashtags left: the shown songs went last.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        search->OnSearch(c.input);
        EXPECT_EQ(Visible(factory), c.visible);
    }
    search->Object().GetComponent<InputField>()->SetText("bus");
    search->Object().Find("SearchButton")->GetComponent<Button>()->Press();
    EXPECT_EQ(Visible(factory), Names{"Bus song"});
    FindObjectOfType<MenuSwitch>()->Switch();
    EXPECT_EQ(Visible(factory), before);
}
// Case is ignored in every script, by the search and by the filters' name matching alike.
TEST_F(HashtagFilterTest, SearchAndFiltersIgnoreCaseInEveryScript) {
    ThumbnailFactory& factory = Build({{1, "Étoile Brillante", "etoile", "2024-04-01", "Stars", 9},
                                       {2, "ÜBER DEN MOND", "mond", "2024-03-01", "Stars", 1},
                                       {3, "Ёлочка Зелёная", "elochka", "2024-02-01", "Trees", 1},
                                       {4, "étoile brillante", "etoile-lower", "2024-01-01", "Stars", 0},
                                       {5, "Straße ΣΟΦΊΑ", "strasse", "2023-01-01", "Trees", 0}},
                                      12, 1);
    FindObjectByName("SongMenu")->Find("OpenSearch")->GetComponent<Button>()->Press();
    Engine::RunFrame();
    auto* search = FindObjectOfType<FindContents>();
    struct Case {
        std::string input;
        Names visible;
    };
    const std::vector<Case> cases = {
        {"étoile", {"Étoile Brillante", "étoile brillante"}},
        {"ÉTOILE BRILLANTE", {"Étoile Brillante", "étoile brillante"}},
        {"über", {"ÜBER DEN MOND"}},
        {"ёлочка", {"Ёлочка Зелёная"}},
        {"ЗЕЛЁНАЯ", {"Ёлочка Зелёная"}},
        {"σοφία", {"Straße ΣΟΦΊΑ"}},
        {"STRASSE", {}},  // simple folding: one letter for one letter, "ß" stays "ß"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        search->OnSearch(c.input);
        Names shown = Visible(factory);
        std::sort(shown.begin(), shown.end());
        Names wanted = c.visible;
        std::sort(wanted.begin(), wanted.end());
        EXPECT_EQ(shown, wanted);
    }
    FindObjectOfType<MenuSwitch>()->Switch();
    // The most viewed song is the capitalised one; its name matches both cards.
    ToggleNamed("Filters", "MostViewed").SetIsOn(true);
    EXPECT_EQ(Visible(factory), (Names{"Étoile Brillante", "étoile brillante"}));
}

// Two songs of the same name: a search shows only the first card of that name, in creation order.
TEST_F(HashtagFilterTest, ASearchShowsOneCardForANameTwoSongsShare) {
    ThumbnailFactory& factory = Build({{1, "Twin", "twin-old", "2023-01-01"}, {2, "Twin", "twin-new", "2024-01-01"},
                                       {3, "twin", "twin-lower", "2022-01-01"}});
    FindObjectByName("SongMenu")->Find("OpenSearch")->GetComponent<Button>()->Press();
    Engine::RunFrame();
    FindObjectOfType<FindContents>()->OnSearch("TWIN");
    EXPECT_EQ(Visible(factory), (Names{"Twin", "twin"}));
    EXPECT_TRUE(factory.IsShown(ThumbnailOf(factory, "twin-old")));
    EXPECT_FALSE(factory.IsShown(ThumbnailOf(factory, "twin-new")));
}

// A catalogue of 10,000 songs: every song with a file has its card; "All" lists them newest first
// with equal dates in table order; a hashtag, a search and the new-song badges find theirs.
TEST_F(HashtagFilterTest, TenThousandSongs) {
    std::vector<SongRow> rows;
    for (int i = 1; i <= 10000; ++i) {
        std::optional<std::string> file = i % 10 == 0 ? std::nullopt : std::optional(fmt::format("song{}", i));
        rows.push_back({i, fmt::format("Song {}", i), file, fmt::format("2024-{:02}-{:02}", i % 12 + 1, i % 28 + 1),
                        fmt::format("Tag {}", i % 40), i % 97});
    }
    std::vector<SongRow> newestFirst = rows;
    std::stable_sort(newestFirst.begin(), newestFirst.end(),
                     [](const SongRow& a, const SongRow& b) { return a.releaseDate > b.releaseDate; });
    auto namesOf = [&](auto&& keep) {
        Names names;
        for (const SongRow& row : newestFirst)
            if (row.fileName && keep(row)) names.push_back(row.name);
        return names;
    };

    ThumbnailFactory& factory = Build(rows);
    EXPECT_EQ(factory.Cards().size(), 9000u);
    EXPECT_EQ(FindObjectOfType<HashtagManager>()->Hashtags().size(), 41u);
    EXPECT_EQ(Visible(factory), namesOf([](const SongRow&) { return true; }));
    Names badged;
    for (SongCard* thumbnail : factory.Cards())
        if (thumbnail->IsNew()) badged.push_back(std::string(thumbnail->SongInfo().Name));
    std::sort(badged.begin(), badged.end());
    Names newestTwelve;
    for (std::size_t i = 0; i < 12; ++i)
        if (newestFirst[i].fileName) newestTwelve.push_back(newestFirst[i].name);
    std::sort(newestTwelve.begin(), newestTwelve.end());
    EXPECT_EQ(badged, newestTwelve);

    ToggleNamed("HashtagPanel", "Tag 7").SetIsOn(true);
    EXPECT_EQ(Visible(factory), namesOf([](const SongRow& row) { return row.category == "Tag 7"; }));
    // Only the cards on screen and next to it have display objects, the first of them the row's first.
    Engine::RunFrame();
    const auto& displays = factory.thumbnailParent.Get()->Children();
    EXPECT_LE(displays.size(), 16u);
    std::vector<std::string> onScreen;
    for (const auto& display : displays)
        if (display->IsActiveSelf()) onScreen.push_back(display->name);
    const Names tagged = namesOf([](const SongRow& row) { return row.category == "Tag 7"; });
    ASSERT_GE(onScreen.size(), 5u);
    EXPECT_EQ(onScreen, Names(tagged.begin(), tagged.begin() + static_cast<std::ptrdiff_t>(onScreen.size())));
    FindObjectByName("SongMenu")->Find("OpenSearch")->GetComponent<Button>()->Press();
    Engine::RunFrame();
    FindObjectOfType<FindContents>()->OnSearch("song 1234");
    EXPECT_EQ(Visible(factory), Names{"Song 1234"});
}
}  // namespace
