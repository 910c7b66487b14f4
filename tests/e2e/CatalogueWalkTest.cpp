// The real binary walked through the catalogue under automation against the real development
// server and its sample catalogue: the intro, the row, hashtags, filters, search, hearts, a song
// fetched and played, the kid lock, and screenshots in English and Korean.
#include "DevServerProcess.h"
#include "SongsSession.h"

#include "engine/storage/Md5.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace fs = std::filesystem;
using Json = nlohmann::json;

// Start lists this package as installed on the simulated device, and the kid lock test expects the
// same string in launchedApplications, so one constant serves both ends.
constexpr const char* launcher = "com.fernco.tinyquest.launcher";
// These two numbers are written to the account's sys_lang column and expected back as the
// AppManager's language.
constexpr int english = 10;
constexpr int korean = 23;
// Paths are object names joined by slashes: the first part names a root object of a scene and the
// others name children. The same strings serve Find on a tree dump and the commands sent to the
// application.
const std::string row = "Canvas/Scroll View/Content";
const std::string strip = "Canvas/SongMenu/HashtagStrip";
const std::string hashtags = strip + "/HashtagPanel";
const std::string filters = "Canvas/SongMenu/Filters";

// A song as the published master data holds it.
struct Song {
    // ReadSongs fills this struct by position, so the members must keep the order of the columns
    // in its SELECT. A member put in between would shift the values after it.
    int songsMid = 0;
    std::string fileName, name, category, releaseDate, customize;
    long long viewCount = 0;
};

// A NULL column becomes an empty string, so a song with a NULL file_name counts as one without a
// video, just like an empty one. The text is copied because SQLite's pointer lasts only until the
// statement moves on or is finalized.
std::string Column(sqlite3_stmt* statement, int column) {
    const unsigned char* text = sqlite3_column_text(statement, column);
    return text ? reinterpret_cast<const char*>(text) : "";
}

// Gives an empty map when the database can't be opened or the query can't be prepared, and SetUp
// turns that into a failure. The map is ordered by songs_mid, and the stable sorts on it rely on
// that order for ties.
std::map<int, Song> ReadSongs(const fs::path& masterData) {
    std::map<int, Song> songs;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(masterData.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        const char* sql = "SELECT songs_mid, file_name, name, category, release_date, customize, view_count FROM songs";
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK)
            while (sqlite3_step(statement) == SQLITE_ROW) {
                Song song{sqlite3_column_int(statement, 0), Column(statement, 1), Column(statement, 2), Column(statement, 3),
                          Column(statement, 4), Column(statement, 5), sqlite3_column_int64(statement, 6)};
                songs[song.songsMid] = song;
            }
        sqlite3_finalize(statement);
    }
    // Closing is needed after a failed open too, since SQLite usually hands back a handle even
    // then, and closing a null handle does nothing.
    sqlite3_close(db);
    return songs;
}

// A card of the row as the tree dump shows it.
struct Card {
    std::string name;
    int songsMid = 0;
    std::string fileName;
    // How much of the card its overlay covers: 1 for a song not stored yet, falling to 0 once its
    // bundle is loaded.
    double fill = 0;
    bool heart = false;
    bool badge = false;
    double x = 0, width = 0;  // on screen
};

// The result points into the given JSON, so the caller must keep the dump alive while using it. An
// object without children gives null, and among children of the same name the first wins.
const Json* Child(const Json& object, const std::string& name) {
    if (!object.contains("children")) return nullptr;
    for (const auto& child : object["children"])
        if (child["name"] == name) return &child;
    return nullptr;
}

// Gives the first component of the kind, or null. Unlike Child it doesn't test for its key first,
// so the object must have a "components" array.
const Json* Component(const Json& object, const std::string& kind) {
    for (const auto& component : object["components"])
        if (component["kind"] == kind) return &component;
    return nullptr;
}

// Follows the path one name at a time. For "Canvas/SongMenu/Filters" the first slash is at 6, so
// the root must be "Canvas"; then start is 7 and the slash 15, giving "SongMenu"; then no slash is
// left and the rest, "Filters", is the last name. The result points into the tree passed in, which
// must outlive it.
const Json* Find(const Json& tree, const std::string& path) {
    for (const auto& scene : tree["scenes"])
        for (const auto& object : scene["objects"]) {
            const Json* found = &object;
            std::size_t start = 0;
            std::size_t slash = path.find('/');
            // Without a slash the position is npos and substr gives the whole path, so a single
            // name such as "ThumbnailFactory" matches a root object directly and the loop below is
            // skipped.
            if (object["name"] != path.substr(0, slash)) continue;
            while (found && slash != std::string::npos) {
                start = slash + 1;
                slash = path.find('/', start);
                found = Child(*found, path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
            }
            // A root with the right name but without the rest of the path doesn't end the search:
            // another root of that name, in this scene or a later one, may still hold it.
            if (found) return found;
        }
    return nullptr;
}

// Keeps the order of the row, so comparing the result with Newest checks the sorting as well as
// the choice of songs.
std::vector<std::string> Names(const std::vector<Card>& cards) {
    std::vector<std::string> names;
    for (const Card& card : cards) names.push_back(card.name);
    return names;
}

// Expected rows are worked out from the same master data the server publishes, not written into
// the tests. SetUp starts the server but not the application: a test calls Start itself, which
// leaves it room to put another server in place first. From then on the helpers send commands
// through Do and read the answers or a tree dump.
class CatalogueWalkTest : public ::testing::Test {
protected:
    void SetUp() override {
        server = std::make_unique<DevServerProcess>(folder / "server");
        ASSERT_TRUE(server->IsRunning()) << server->StartError();
        songs = ReadSongs(server->Resources() / "MasterData" / "master_data_dev.bytes");
        // With no songs read, an empty row would equal an empty expected list and the comparisons
        // would prove nothing.
        ASSERT_FALSE(songs.empty());
    }
    void TearDown() override {
        // The application may not be there, when a test failed before Start, or may have quit
        // already, as in the screenshot test. Quitting here happens before the members are
        // destroyed, so the server is still there while the application shuts down.
        if (app && app->IsRunning()) {
            EXPECT_EQ(app->Quit(), 0) << app->StandardError();
        }
    }

    // A device on Wi-Fi with the launcher installed, started by the launcher for the demo account.
    void Start() {
        // The arguments come from the server held at this moment, so a replacement must be in
        // place before Start. On a second call the new session is built before the assignment
        // destroys the old one, which is why the screenshot test quits the application at the end
        // of a round.
        app = std::make_unique<SongsSession>(server->AppArgs(folder / "data"), folder / "songs.err");
        ASSERT_TRUE(app->IsRunning());
        Do({{"cmd", "device"}, {"reachability", "local"}, {"installed", {launcher}}});
    }

    // One command that must succeed.
    Json Do(const Json& command) {
        // A failed command is reported together with its answer, but the test goes on, as this is
        // an EXPECT and the answer is returned either way. An answer without an "ok" counts as
        // failed.
        Json answer = app->Send(command);
        EXPECT_EQ(answer.value("ok", false), true) << command.dump() << " -> " << answer.dump();
        return answer;
    }
    // The component's description comes back under "state" in the answer. With an empty path the
    // command carries no "path" and names the component by its kind alone, as the waits on
    // ThumbnailFactory and FavoritesSaver do.
    Json WaitState(const std::string& path, const std::string& kind, const std::string& member, const Json& value,
                   double seconds = 30) {
        Json command{{"cmd", "waitState"}, {"kind", kind}, {"member", member}, {"value", value}, {"seconds", seconds}};
        if (!path.empty()) command["path"] = path;
        return Do(command);
    }
    void Click(const std::string& path) { Do({{"cmd", "click"}, {"path", path}}); }
    void Frames(int count) { Do({{"cmd", "frames"}, {"count", count}}); }
    Json Tree() { return Do({{"cmd", "tree"}}); }
    // The tree is kept in a local because Find returns a pointer into it. An object that isn't in
    // the dump counts as inactive too, so an EXPECT_FALSE on this also holds for a path that
    // doesn't exist; take care when renaming objects.
    bool Active(const std::string& path) {
        const Json tree = Tree();
        const Json* object = Find(tree, path);
        return object && (*object)["active"] == true;
    }
    // The first component of that kind at the path, as described now.
    Json State(const std::string& path, const std::string& kind) {
        // This waitState has no member or value, so it names no condition on the component's
        // contents. If the answer has no state the result is a null JSON value, which then fails
        // the caller's comparison.
        return Do({{"cmd", "waitState"}, {"path", path}, {"kind", kind}, {"seconds", 1}}).value("state", Json());
    }

    // The intro of a fresh process: the loading bar fills, then the tap-to-start button (and only
    // then) appears; its tap opens the catalogue, whose cards are all built.
    void TapIntoTheCatalogue() {
        WaitState("IntroCanvas/Loading/LoadingBar", "Image", "fillAmount", 1.0);
        Frames(3);
        // An ASSERT in a helper leaves the helper alone: the failure is recorded, but the test
        // that called it carries on with its next line.
        ASSERT_TRUE(Active("IntroCanvas/TaptoStart"));
        Click("IntroCanvas/TaptoStart");
        ReachTheCatalogue();
    }
    void ReachTheCatalogue() {
        // The catalogue counts as built when the factory's thumbnails number equals the count of
        // songs with a file name. That count comes from the songs member, so it must describe the
        // server the application talks to, or this wait runs into its time limit.
        WaitState("", "ThumbnailFactory", "thumbnails", SongsWithVideo());
        Frames(3);
    }

    std::size_t SongsWithVideo() const {
        return static_cast<std::size_t>(
            std::count_if(songs.begin(), songs.end(), [](const auto& entry) { return !entry.second.fileName.empty(); }));
    }

    // The cards shown, in row order. Only the cards on screen and next to it have display objects:
    // those give where the card is (the others lie far off screen), and must show what their card holds.
    std::vector<Card> Row() {
        // Records and display objects are read from one dump, so they describe the same moment.
        // The pointers in displays refer into this tree and are used only while it lives. Without
        // a factory the row comes back empty.
        const Json tree = Tree();
        std::vector<Card> cards;
        const Json* factory = Find(tree, "ThumbnailFactory");
        const Json* records = factory ? Component(*factory, "ThumbnailFactory") : nullptr;
        if (!records) return cards;
        std::map<int, const Json*> displays;
        if (const Json* content = Find(tree, row); content && content->contains("children"))
            for (const auto& object : (*content)["children"])
                if (object["active"] == true)
                    if (const Json* thumbnail = Component(object, "VideoThumbnail")) displays[(*thumbnail)["songsMid"]] = &object;
        for (const auto& record : (*records)["row"]) {
            Card card;
            card.name = record["name"];
            card.songsMid = record["songsMid"];
            card.fileName = record["fileName"];
            card.fill = record["fill"];
            card.heart = record["favorite"];
            card.badge = record["new"];
            // Far left of the screen, so a card without a display object fails the x >= 0 tests of
            // callers looking for something to tap.
            card.x = -1e9;
            const auto shown = displays.find(card.songsMid);
            if (shown != displays.end()) {
                // The record is what the factory holds and the object is what the screen shows.
                // Comparing them here means a test that reads the row also checks name, overlay,
                // heart and badge of the cards on display.
                const Json& object = *shown->second;
                EXPECT_EQ(object["name"], card.name);
                EXPECT_EQ((*Component(object, "VideoThumbnail"))["fill"], card.fill) << card.name;
                if (const Json* heart = Child(object, "Heart")) {
                    EXPECT_EQ((*Component(*heart, "Toggle"))["isOn"], card.heart) << card.name;
                }
                if (const Json* badge = Child(object, "New")) {
                    EXPECT_EQ((*badge)["active"], card.badge) << card.name;
                }
                // The rectangle is x, y, width, height, so index 0 is the left edge and index 2
                // the width.
                const Json& rect = (*Component(object, "RectTransform"))["rect"];
                card.x = rect[0];
                card.width = rect[2];
            }
            cards.push_back(card);
        }
        return cards;
    }

    // The songs with a video that pass the test, newest first (equal dates in table order).
    std::vector<std::string> Newest(const std::function<bool(const Song&)>& keep) const {
        std::vector<Song> kept;
        for (const auto& [id, song] : songs)
            if (!song.fileName.empty() && keep(song)) kept.push_back(song);
        // Release dates are compared as text, so the dates must be written in a form that sorts by
        // time. The stable sort leaves equal dates in the map's order: songs 3 and 7 with the same
        // date stay 3, then 7.
        std::stable_sort(kept.begin(), kept.end(), [](const Song& a, const Song& b) { return a.releaseDate > b.releaseDate; });
        std::vector<std::string> names;
        for (const Song& song : kept) names.push_back(song.name);
        return names;
    }
    // A set, because the order in which hashtags were chosen doesn't matter to the tests. It is
    // empty while a filter has taken their place.
    std::set<std::string> SelectedHashtags() {
        const Json selected = State("HashtagManager", "HashtagManager")["selected"];
        return {selected.begin(), selected.end()};
    }
    // The filters that are lit, in their order on screen.
    std::vector<std::string> LitFilters() {
        std::vector<std::string> lit;
        for (const char* filter : {"MostViewed", "Newest", "Customize", "Favorites"})
            if (State(filters + "/" + filter, "Toggle")["isOn"] == true) lit.emplace_back(filter);
        return lit;
    }
    // A tap on the hashtag, the strip dragged first while it is past either edge of the screen.
    void ClickHashtag(const std::string& hashtag) {
        // The rectangle is read again after each drag, up to six times. A hashtag from 1500 to
        // 1620 ends past the screen's 1280, so the strip is dragged by -600, which would bring it
        // to about 900 to 1020; one left of 0 is dragged the other way. The frames after a drag
        // give the strip time to come to rest.
        for (int drags = 0; drags < 6; ++drags) {
            const Json rect = Rect(hashtags + "/" + hashtag);
            const double left = rect[0].get<double>(), right = left + rect[2].get<double>();
            if (left >= 0 && right <= 1280) break;
            Do({{"cmd", "drag"}, {"path", strip}, {"dx", right > 1280 ? -600 : 600}, {"dy", 0}, {"frames", 30}});
            Frames(90);
        }
        Click(hashtags + "/" + hashtag);
    }
    Json Rect(const std::string& path) {
        const Json tree = Tree();
        const Json* object = Find(tree, path);
        // A missing object gives a zero rectangle, which passes for one on screen, so ClickHashtag
        // stops dragging and goes straight to the click.
        return object ? (*Component(*object, "RectTransform"))["rect"] : Json::array({0, 0, 0, 0});
    }
    // A development server publishing the sample catalogue with its songs spread over these
    // categories, in turn; the bundles are the sample's own (linked, not copied).
    void ServeCategories(const std::vector<std::string>& categories) {
        const fs::path sample = fs::path(SONGS_BINARY_DIR) / "publish";
        const fs::path publish = folder / "publish";
        fs::create_directories(publish);
        // The linked bundles share their data with the sample, so nothing may write to them here.
        // The master data is a real copy because the UPDATE below changes it. Hard links work
        // within one file system only, so the test folder and the build folder must share one.
        fs::copy(sample / "bundles", publish / "bundles", fs::copy_options::recursive | fs::copy_options::create_hard_links);
        fs::copy(sample / "masterdata", publish / "masterdata", fs::copy_options::recursive);
        const fs::path database = publish / "masterdata" / "master_data_dev.bytes";
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
        // Builds one CASE over the remainder of songs_mid. With twelve categories song 27 has
        // remainder 3 and gets the fourth name. The names go into the SQL as they are, so they
        // must not contain a single quote, and the list must not be empty.
        std::string sql = "UPDATE songs SET category = CASE (songs_mid % " + std::to_string(categories.size()) + ")";
        for (std::size_t i = 0; i < categories.size(); ++i) sql += " WHEN " + std::to_string(i) + " THEN '" + categories[i] + "'";
        sql += " END";
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        // Closed before the digest is taken, so the hash is that of the finished file.
        sqlite3_close(db);
        auto digest = Md5::OfFile(database);
        ASSERT_TRUE(digest);
        // The sample's hash no longer fits the changed database, so a line of name, tab and digest
        // replaces it. The stream is a temporary and is flushed and closed at the end of the
        // statement, before the server starts.
        std::ofstream(publish / "masterdata" / "master_data_hash.txt", std::ios::trunc)
            << "master_data_dev.bytes\t" << digest.Value() << "\n";
        server = std::make_unique<DevServerProcess>(folder / "categories-server", std::vector<std::string>{}, publish);
        ASSERT_TRUE(server->IsRunning()) << server->StartError();
        // Newest and SongsWithVideo work from this map, so it must be read again to hold the new
        // categories.
        songs = ReadSongs(database);
    }
    // What the sound output played since the last look: how many separate sounds.
    int SoundsSinceLastLook() { return Do({{"cmd", "sound"}})["sounds"].get<int>(); }

    std::string Favorites() const {
        // The inner ORDER BY is there to give the list a steady order, so it can be compared as
        // text. Without favourites group_concat yields NULL, which the tests expect to read as an
        // empty string.
        return server->Query("SELECT group_concat(songs_mid) FROM (SELECT songs_mid FROM favorite WHERE acc_id = 'demo' ORDER BY songs_mid)");
    }

    // Members are destroyed in reverse order: the application goes before the server it talks to,
    // and the folder that holds the files of both goes last.
    TempFolder folder;
    std::unique_ptr<DevServerProcess> server;
    std::unique_ptr<SongsSession> app;
    std::map<int, Song> songs;
};
}  // namespace

TEST_F(CatalogueWalkTest, TheFirstIntroWaitsForATapAndOneAfterARestartGoesStraightOn) {
    Start();
    Do({{"cmd", "waitScene"}, {"name", "IntroScene"}, {"limit", 600}});
    ASSERT_TRUE(Active("IntroCanvas/Loading/LoadingBar"));
    EXPECT_FALSE(Active("IntroCanvas/TaptoStart")) << "no tap before everything is loaded";
    EXPECT_EQ(State("IntroManager", "IntroManager")["IsFirstRun"], true);
    WaitState("IntroCanvas/Loading/LoadingBar", "Image", "fillAmount", 1.0);
    Frames(3);
    ASSERT_TRUE(Active("IntroCanvas/TaptoStart"));
    Click("IntroCanvas/TaptoStart");
    Do({{"cmd", "waitActive"}, {"path", "LoadingPopup/Panel"}, {"limit", 30}});  // the first run's loading popup
    ReachTheCatalogue();
    EXPECT_EQ(SelectedHashtags(), std::set<std::string>{"All"});
    EXPECT_EQ(Names(Row()), Newest([](const Song&) { return true; })) << "every song with a video, newest first";

    // The launcher hands over again: the application starts over, and this intro asks for nothing.
    Do({{"cmd", "foreground"}, {"message", "Launcher?demo"}});
    // The value false tells the new intro from the first one, where it was true, so the checks
    // below can't look at the old scene by mistake.
    WaitState("IntroManager", "IntroManager", "IsFirstRun", false);
    EXPECT_TRUE(Active("IntroCanvas/ConnectLoading"));
    EXPECT_FALSE(Active("IntroCanvas/Loading"));
    EXPECT_FALSE(Active("IntroCanvas/TaptoStart"));
    ReachTheCatalogue();
    EXPECT_EQ(Names(Row()), Newest([](const Song&) { return true; }));
}

TEST_F(CatalogueWalkTest, HashtagsShowTheirSongsNewestFirstAndEveryHashtagIsAll) {
    Start();
    TapIntoTheCatalogue();
    // The inner lambda copies the set, because the parameter is gone by the time Newest calls the
    // returned test.
    const auto in = [](std::set<std::string> categories) {
        return [categories](const Song& song) { return categories.count(song.category) > 0; };
    };
    Click(hashtags + "/Animals");
    EXPECT_EQ(SelectedHashtags(), std::set<std::string>{"Animals"});
    EXPECT_EQ(Names(Row()), Newest(in({"Animals"})));
    Click(hashtags + "/Dance");
    EXPECT_EQ(SelectedHashtags(), (std::set<std::string>{"Animals", "Dance"}));
    EXPECT_EQ(Names(Row()), Newest(in({"Animals", "Dance"}))) << "the union, newest first";
    Click(hashtags + "/Dance");
    EXPECT_EQ(Names(Row()), Newest(in({"Animals"}))) << "a second tap takes the hashtag away";

    // The closed panel shows the chosen hashtags as small images.
    Click("Canvas/SongMenu/HashtagSwitch");
    EXPECT_FALSE(Active(hashtags));
    EXPECT_TRUE(Active("Canvas/SongMenu/SelectedHashtags/Animals"));
    EXPECT_FALSE(Active("Canvas/SongMenu/SelectedHashtags/Dance"));
    Click("Canvas/SongMenu/HashtagSwitch");
    ASSERT_TRUE(Active(hashtags));

    std::set<std::string> categories;
    for (const auto& [id, song] : songs) categories.insert(song.category);
    // Animals is still chosen from the steps above, so a tap on it would take it away and the
    // choice would never be complete.
    for (const std::string& category : categories)
        if (category != "Animals") ClickHashtag(category);
    EXPECT_EQ(SelectedHashtags(), std::set<std::string>{"All"}) << "every hashtag chosen is all of them";
    EXPECT_EQ(Names(Row()), Newest([](const Song&) { return true; }));
}

TEST_F(CatalogueWalkTest, EachFilterAndASearchShowTheirSongs) {
    Start();
    TapIntoTheCatalogue();
    // Twelve songs in the most viewed and the newest filters; the newest carry the badge everywhere.
    std::vector<Song> byViews;
    for (const auto& [id, song] : songs)
        if (!song.fileName.empty()) byViews.push_back(song);
    // Equal view counts keep the order of songs_mid, so the expected list also fixes which song
    // wins the twelfth place in a tie.
    std::stable_sort(byViews.begin(), byViews.end(), [](const Song& a, const Song& b) { return a.viewCount > b.viewCount; });
    std::vector<std::string> mostViewed;
    for (std::size_t i = 0; i < 12 && i < byViews.size(); ++i) mostViewed.push_back(byViews[i].name);
    const std::vector<std::string> all = Newest([](const Song&) { return true; });
    const std::vector<std::string> newest(all.begin(), all.begin() + std::min<std::size_t>(12, all.size()));
    for (const Card& card : Row())
        EXPECT_EQ(card.badge, std::count(newest.begin(), newest.end(), card.name) == 1) << card.name;

    Click(filters + "/MostViewed");
    EXPECT_EQ(SelectedHashtags(), std::set<std::string>{}) << "a filter takes the hashtags' place";
    EXPECT_EQ(Names(Row()), mostViewed);
    EXPECT_EQ(LitFilters(), std::vector<std::string>{"MostViewed"});
    Click(filters + "/Newest");
    EXPECT_EQ(Names(Row()), newest);
    EXPECT_EQ(LitFilters(), std::vector<std::string>{"Newest"}) << "one filter lit: the one shown";
    Click(filters + "/Newest");
    EXPECT_EQ(Names(Row()), newest);
    EXPECT_EQ(LitFilters(), std::vector<std::string>{"Newest"}) << "tapped again it stays";
    Click(filters + "/Customize");
    EXPECT_EQ(Names(Row()), Newest([](const Song& song) { return !song.customize.empty(); }));
    EXPECT_EQ(LitFilters(), std::vector<std::string>{"Customize"});
    const std::vector<std::string> customized = Newest([](const Song& song) { return !song.customize.empty(); });
    std::string newestCustomize;
    // The filter's title is expected to show the customize text of the newest song that has one.
    // The sample must hold at least one such song, since front() needs a list that isn't empty.
    for (const auto& [id, song] : songs)
        if (song.name == customized.front()) newestCustomize = song.customize;
    EXPECT_EQ(State(filters + "/Customize/Title", "Text")["text"], newestCustomize);
    Click(filters + "/Favorites");
    EXPECT_TRUE(Row().empty()) << "no hearts yet";
    EXPECT_EQ(LitFilters(), std::vector<std::string>{"Favorites"});
    EXPECT_TRUE(Active("Canvas/SongMenu/FavoritesHint")) << "and how to add one";

    // The search: case ignored, part of a name; leaving it brings back the row it left.
    Click(hashtags + "/All");
    Click("Canvas/SongMenu/OpenSearch");
    ASSERT_TRUE(Active("Canvas/SearchMenu/SearchField"));
    Do({{"cmd", "type"}, {"path", "Canvas/SearchMenu/SearchField"}, {"text", "LITTLE"}});
    Click("Canvas/SearchMenu/SearchField/SearchButton");
    // This search respects case while the typed text is in capitals, so the two agree as long as
    // the sample's names spell the word "Little".
    const std::vector<std::string> little = Newest([](const Song& song) { return song.name.find("Little") != std::string::npos; });
    ASSERT_FALSE(little.empty());
    std::vector<std::string> found = Names(Row());
    // Compared as sets: the test asks which songs are found, not in what order they stand.
    EXPECT_EQ(std::set<std::string>(found.begin(), found.end()), std::set<std::string>(little.begin(), little.end()));
    Click("Canvas/SearchMenu/CloseSearch");
    EXPECT_EQ(Names(Row()), all);
}

TEST_F(CatalogueWalkTest, HeartsChangeTheServersListAndThe21stIsRefused) {
    Start();
    TapIntoTheCatalogue();
    // The list must be empty at the start, or the count to twenty below would be off.
    WaitState("", "FavoritesSaver", "hashSet", Json::array());
    std::vector<Card> cards = Row();
    ASSERT_GE(cards.size(), 21u);
    const std::string firstHeart = row + "/" + cards.front().name + "/Heart";
    Click(firstHeart);
    // The tap only starts a request. Without this wait the query below could read the server's
    // table before the change arrived.
    WaitState("", "FavoritesSaver", "requestsRunning", 0);
    EXPECT_EQ(Favorites(), std::to_string(cards.front().songsMid)) << "the heart reached the server";
    Click(firstHeart);
    WaitState("", "FavoritesSaver", "requestsRunning", 0);
    EXPECT_EQ(Favorites(), "") << "and came off it again";

    // Twenty hearts, one at a time as a child gives them, scrolling along the row.
    std::set<int> hearted;
    // The set also counts the refused heart, so it ends at 21 while the server stays at 20. One
    // pass taps the cards wholly on screen and then drags the row on; twenty passes are the limit,
    // so a row that doesn't move ends in the assertion below instead of an endless loop.
    for (int attempts = 0; hearted.size() < 21 && attempts < 20; ++attempts) {
        for (const Card& card : Row()) {
            if (hearted.size() == 21) break;
            // A card tapped before is skipped, since a second tap would take its heart off again.
            // One cut off by a screen edge waits for a later pass.
            if (hearted.count(card.songsMid) || card.x < 0 || card.x + card.width > 1280) continue;
            Click(row + "/" + card.name + "/Heart");
            WaitState("", "FavoritesSaver", "requestsRunning", 0);
            hearted.insert(card.songsMid);
            if (hearted.size() == 20) {
                EXPECT_EQ(server->Query("SELECT count(*) FROM favorite WHERE acc_id = 'demo'"), "20");
                EXPECT_FALSE(Active("Canvas/PopupManager/OkPopup"));
            }
        }
        if (hearted.size() < 21) Do({{"cmd", "drag"}, {"path", "Canvas/Scroll View"}, {"dx", -600}, {"dy", 0}, {"frames", 60}});
        Frames(60);
    }
    ASSERT_EQ(hearted.size(), 21u);
    ASSERT_TRUE(Active("Canvas/PopupManager/OkPopup")) << "the 21st heart opens the limit popup";
    EXPECT_EQ(State("Canvas/PopupManager/OkPopup/Panel/Text", "Text")["text"], "You can't add more than 20 songs in Favorites.");
    EXPECT_EQ(server->Query("SELECT count(*) FROM favorite WHERE acc_id = 'demo'"), "20") << "nothing more was sent";
    std::size_t on = 0;
    for (const Card& card : Row()) on += card.heart;
    EXPECT_EQ(on, 20u) << "the refused heart went back";
    Click("Canvas/PopupManager/OkPopup/Panel/ButtonGroup/OkButton");
    EXPECT_FALSE(Active("Canvas/PopupManager/OkPopup"));
    Click(filters + "/Favorites");
    EXPECT_EQ(Row().size(), 20u) << "the favourites filter shows the twenty";
}

TEST_F(CatalogueWalkTest, ATapOnASongNotStoredYetFetchesItAndTheNextTapPlaysIt) {
    // Files at 512 KiB a second: a song's bundle takes more than a second, long enough to watch.
    server = std::make_unique<DevServerProcess>(folder / "slow-server", std::vector<std::string>{"--kib-per-second", "512"});
    ASSERT_TRUE(server->IsRunning()) << server->StartError();
    Start();
    TapIntoTheCatalogue();
    std::vector<Card> cards = Row();
    const auto waiting = std::find_if(cards.begin(), cards.end(), [&](const Card& card) {
        // Looks for a card wholly between 0 and 1280 whose file isn't in the resources folder,
        // where the built-in songs lie.
        return card.x >= 0 && card.x + card.width <= 1280 && !fs::exists(server->Resources() / card.fileName);
    });
    ASSERT_NE(waiting, cards.end()) << "a song on screen that is neither built in nor stored";
    const Card song = *waiting;
    EXPECT_EQ(song.fill, 1.0) << "the overlay covers a song not stored";
    const std::string card = row + "/" + song.name;
    Click(card);

    // The overlay only shrinks while the queue fetches the bundle, and is gone once it is loaded.
    std::vector<double> fills{1.0};
    // Ends as soon as the overlay is gone. Twelve frames are a fifth of a second, about one
    // overlay update, so a step sees roughly one new value. A hundred steps with a sleep of 100 ms
    // bound the wait at a little over ten seconds.
    for (int step = 0; step < 100 && fills.back() > 0; ++step) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the transfer goes on meanwhile
        Frames(12);  // the overlay's pace: five updates a second at 60 frames a second
        fills.push_back(State(card, "VideoThumbnail")["fill"].get<double>());
    }
    EXPECT_EQ(fills.back(), 0.0);
    // Read backwards, values that never grow are in ascending order: 1, 0.6, 0.6, 0 becomes 0,
    // 0.6, 0.6, 1, where equal neighbours are fine. A rise from 0.6 to 0.7 would fail.
    EXPECT_TRUE(std::is_sorted(fills.rbegin(), fills.rend())) << "never grows";
    EXPECT_TRUE(std::any_of(fills.begin(), fills.end(), [](double fill) { return fill > 0 && fill < 1; })) << "shrinks on the way";
    bool stored = false;
    for (const auto& entry : fs::recursive_directory_iterator(folder / "data"))
        stored = stored || entry.path().filename().string().rfind(song.fileName + "_", 0) == 0;  // name and hash
    EXPECT_TRUE(stored) << "the bundle is stored in the data folder";
    EXPECT_EQ(State("PlayerCanvas/Video", "VideoSetter")["requests"], 0) << "the first tap only fetches";

    // The next tap's play request reaches the player, which plays the song's own clip.
    Click(card);
    const Json setter = WaitState("", "VideoSetter", "lastFileName", song.fileName)["state"];
    EXPECT_EQ(setter["requests"], 1);
    const Json player = WaitState("PlayerCanvas/Video", "VideoPlayer", "isPlaying", true)["state"];
    EXPECT_EQ(player.value("clip", ""), song.fileName);
    EXPECT_EQ(State("PlayerCanvas/Controls/AboveTap/Title", "Text")["text"], song.name);
    Click("PlayerCanvas/Controls/AboveTap/BackButton");
    EXPECT_EQ(State("PlayerCanvas/Video", "VideoPlayer")["isPlaying"], false);
}

TEST_F(CatalogueWalkTest, TheKidLockLetsAGrownUpThroughAndClosesWithoutAnything) {
    Start();
    TapIntoTheCatalogue();
    const std::string grid = "KidsLockPopup/Panel/ButtonGrid";
    Click("Canvas/ParentsButton");
    WaitState("KidsLockPopup", "KidLockPopup", "pressCount", 0);
    Click("KidsLockPopup/Panel/CloseButton");
    Frames(2);
    EXPECT_FALSE(Active("KidsLockPopup")) << "closed";
    EXPECT_FALSE(Active("MessagePopup/Panel")) << "and nothing asked";

    Click("Canvas/ParentsButton");
    Json gate = WaitState("KidsLockPopup", "KidLockPopup", "pressCount", 0)["state"];
    std::vector<int> numbers = gate["numberChoiceList"];
    ASSERT_EQ(numbers.size(), 3u);
    // A wrong first tap (the largest) draws new numbers.
    const auto largest = std::max_element(numbers.begin(), numbers.end()) - numbers.begin();
    Click(grid + "/NumberButton" + std::to_string(largest));
    gate = State("KidsLockPopup", "KidLockPopup");
    EXPECT_EQ(gate["pressCount"], 0);
    // The lock has drawn new numbers, so the order must be worked out from these and not from the
    // list read before.
    numbers = gate["numberChoiceList"].get<std::vector<int>>();
    std::vector<int> order{0, 1, 2};
    // Sorts button indices by the numbers they show. For 7, 3, 5 the order becomes 1, 2, 0, which
    // taps 3, then 5, then 7.
    std::sort(order.begin(), order.end(), [&](int a, int b) { return numbers[a] < numbers[b]; });
    for (int button : order) Click(grid + "/NumberButton" + std::to_string(button));
    Frames(2);
    EXPECT_FALSE(Active("KidsLockPopup")) << "passed";

    // Past the gate: the question before the launcher's profile page; yes opens it.
    WaitState("MessagePopup/Panel/MessageText", "Text", "text", "Open the profile page in the launcher?");
    Click("MessagePopup/Panel/TwoButtonGroup/YesButton");
    const Json device = Do({{"cmd", "device"}});
    // The whole list is compared, so this also proves that closing the lock earlier and the wrong
    // tap launched nothing.
    EXPECT_EQ(device["launchedApplications"], (Json::array({{{"identification", launcher}, {"argument", "Songs?Profile"}}})));
}

// Screenshots of the intro, the row, the hashtag panel, the search and the kid lock, as a device
// whose account is in English and one whose account is in Korean shows them.
TEST_F(CatalogueWalkTest, ScreenshotsInEnglishAndKorean) {
    // One round's account language, its screenshot folder and the texts expected on screen in that
    // language.
    struct Language {
        const char* folder;
        int sysLang;
        const char* hint;
        const char* parents;
        const char* favourites;
    };
    for (const Language& language : {Language{"english", english, "For grown-ups", "Parents", "Tap \u2665 on a song to keep it here"},
                                      Language{"korean", korean, "보호자", "보호자", "노래의 \u2665를 누르면 여기에 모여요"}}) {
        SCOPED_TRACE(language.folder);
        server->Query("UPDATE account SET sys_lang = " + std::to_string(language.sysLang) + " WHERE acc_id = 'demo'");
        // The language is set on the server before the application starts, and the data folder is
        // emptied so that nothing kept from the round before plays a part. In the first round
        // there is no folder yet, which remove_all accepts.
        fs::remove_all(folder / "data");
        Start();
        const fs::path shots = fs::path(SONGS_BINARY_DIR) / "catalogue-screenshots" / language.folder;
        fs::create_directories(shots);
        const auto shoot = [&](const std::string& name) { Do({{"cmd", "screenshot"}, {"file", (shots / (name + ".png")).string()}}); };

        // The steps of TapIntoTheCatalogue are spelled out here because the intro's picture must
        // be taken between the full bar and the tap.
        WaitState("IntroCanvas/Loading/LoadingBar", "Image", "fillAmount", 1.0);
        Frames(3);
        shoot("intro");
        Click("IntroCanvas/TaptoStart");
        ReachTheCatalogue();
        EXPECT_EQ(State("AppManager", "AppManager")["language"], language.sysLang) << "the account's language";
        EXPECT_EQ(State("Canvas/ParentsButton/Label", "Text")["text"], std::string(language.parents));
        Click("Canvas/SongMenu/HashtagSwitch");  // closed: the row with the chosen hashtag's image
        Frames(30);
        shoot("catalogue");
        Click("Canvas/SongMenu/HashtagSwitch");
        Click(hashtags + "/Animals");
        Click(hashtags + "/Dance");
        Frames(30);
        shoot("hashtags");
        Click(filters + "/Favorites");
        EXPECT_EQ(State("Canvas/SongMenu/FavoritesHint/Text", "Text")["text"], std::string(language.favourites));
        Frames(10);
        shoot("favourites");
        Click(hashtags + "/All");
        Click("Canvas/SongMenu/OpenSearch");
        Do({{"cmd", "type"}, {"path", "Canvas/SearchMenu/SearchField"}, {"text", "little"}});
        Click("Canvas/SearchMenu/SearchField/SearchButton");
        Frames(30);
        shoot("search");
        Click("Canvas/SearchMenu/CloseSearch");
        Click("Canvas/ParentsButton");
        WaitState("KidsLockPopup", "KidLockPopup", "pressCount", 0);
        const std::string hint = State("KidsLockPopup/Panel/Hint", "Text")["text"];
        // The hint may hold more text than the expected words, so it is searched for them rather
        // than compared.
        EXPECT_NE(hint.find(language.hint), std::string::npos) << hint;
        Frames(10);
        shoot("kidlock");
        EXPECT_EQ(app->Quit(), 0) << app->StandardError();
    }
}

// Twelve categories: the hashtags past the screen's edge are reached by dragging the strip, the
// one chosen is in view and shows its songs, and the closed panel shows its chip.
TEST_F(CatalogueWalkTest, TheHashtagStripScrollsToEveryCategory) {
    const std::vector<std::string> categories = {"Animals", "Dinosaurs", "Lullabies", "Vehicles", "Numbers",  "Colours",
                                                 "Seasons", "Bedtime",   "Alphabet",  "Family",   "Weather", "Christmas"};
    ServeCategories(categories);
    Start();
    TapIntoTheCatalogue();
    // The twelve categories and the "All" hashtag.
    EXPECT_EQ(State("HashtagManager", "HashtagManager")["hashtags"].size(), 13u);
    std::string farthest;
    double farthestX = 0;
    for (const std::string& category : categories)
        if (const double x = Rect(hashtags + "/" + category)[0]; x > farthestX) farthestX = x, farthest = category;
    ASSERT_GT(farthestX, 1280) << "the last hashtags start off screen";

    Do({{"cmd", "drag"}, {"path", strip}, {"dx", -1400}, {"dy", 0}, {"frames", 30}});
    Frames(90);
    const Json rect = Rect(hashtags + "/" + farthest);
    EXPECT_GE(rect[0].get<double>(), 0);
    EXPECT_LE(rect[0].get<double>() + rect[2].get<double>(), 1280) << farthest << " is in view";
    Click(hashtags + "/" + farthest);
    EXPECT_EQ(SelectedHashtags(), std::set<std::string>{farthest});
    EXPECT_EQ(Names(Row()), Newest([&](const Song& song) { return song.category == farthest; }));
    Click("Canvas/SongMenu/HashtagSwitch");
    EXPECT_TRUE(Active("Canvas/SongMenu/SelectedHashtags/" + farthest));
    Click("Canvas/SongMenu/HashtagSwitch");
    const Json again = Rect(hashtags + "/" + farthest);
    EXPECT_LE(again[0].get<double>() + again[2].get<double>(), 1280) << "opened again on the chosen hashtag";
}

// After a restart the catalogue is built before the server's list arrives: the hearts follow the
// list when it comes, the favourites filter shows them, and a favourite's heart comes off.
TEST_F(CatalogueWalkTest, HeartsComeBackAfterARestart) {
    Start();
    TapIntoTheCatalogue();
    WaitState("", "FavoritesSaver", "hashSet", Json::array());
    // A copy, since the vector returned by Row is gone at the end of this statement.
    const Card first = Row().front();
    Click(row + "/" + first.name + "/Heart");
    WaitState("", "FavoritesSaver", "requestsRunning", 0);
    ASSERT_EQ(Favorites(), std::to_string(first.songsMid));

    Do({{"cmd", "foreground"}, {"message", "Launcher?demo"}});  // the launcher hands over: a restart
    WaitState("IntroManager", "IntroManager", "IsFirstRun", false);
    ReachTheCatalogue();
    // The list arrives on its own time after the cards are built, so the hearts can be checked
    // only after this wait.
    WaitState("", "FavoritesSaver", "hashSet", Json::array({first.songsMid}));
    Frames(2);
    const std::vector<Card> cards = Row();
    ASSERT_FALSE(cards.empty());
    EXPECT_EQ(cards.front().songsMid, first.songsMid);
    EXPECT_TRUE(cards.front().heart) << "the heart shows the favourite again";
    Click(filters + "/Favorites");
    EXPECT_EQ(Names(Row()), std::vector<std::string>{first.name});
    EXPECT_FALSE(Active("Canvas/SongMenu/FavoritesHint"));
    Click(row + "/" + first.name + "/Heart");
    WaitState("", "FavoritesSaver", "requestsRunning", 0);
    // The card is expected to stay in the row after its heart comes off, as front() needs a card
    // to look at.
    EXPECT_FALSE(Row().front().heart) << "taken off, not refused";
    EXPECT_EQ(Favorites(), "");
}

// The sound output, recorded: every tap of the catalogue is heard, and nothing else.
TEST_F(CatalogueWalkTest, EveryTapInTheCatalogueIsHeard) {
    Start();
    TapIntoTheCatalogue();
    // Waits for the favourites list before recording, so the quiet check below starts from a
    // settled catalogue.
    WaitState("", "FavoritesSaver", "hashSet", Json::array());
    Do({{"cmd", "sound"}, {"record", true}});
    Frames(30);
    EXPECT_EQ(SoundsSinceLastLook(), 0) << "the catalogue is quiet by itself";
    const std::string heart = row + "/" + Row().front().name + "/Heart";
    // The order matters: the heart belongs to the first card of the starting row, so it is tapped
    // before a hashtag or filter changes that row. The switch is tapped twice to close the panel
    // and open it again, and the search and the kid lock are opened before their own buttons are
    // tapped.
    const std::vector<std::string> taps = {
        heart,
        hashtags + "/Animals",
        hashtags + "/All",
        filters + "/MostViewed",
        filters + "/Newest",
        filters + "/Favorites",
        "Canvas/SongMenu/HashtagSwitch",
        "Canvas/SongMenu/HashtagSwitch",
        "Canvas/SongMenu/OpenSearch",
        "Canvas/SearchMenu/SearchField/SearchButton",
        "Canvas/SearchMenu/CloseSearch",
        "Canvas/ParentsButton",
        "KidsLockPopup/Panel/CloseButton",
        "Canvas/StorageButton",
    };
    for (const std::string& tap : taps) {
        SCOPED_TRACE(tap);
        // The close button belongs to a popup that the tap before it opened, so that popup must be
        // ready first.
        if (tap.rfind("KidsLockPopup", 0) == 0) WaitState("KidsLockPopup", "KidLockPopup", "pressCount", 0);
        Click(tap);
        Frames(20);
        // A look covers the time since the one before, so this count belongs to the tap just made:
        // 0 would be a silent button, 2 a doubled sound.
        EXPECT_EQ(SoundsSinceLastLook(), 1);
        if (tap == heart) WaitState("", "FavoritesSaver", "requestsRunning", 0);
    }
    Do({{"cmd", "sound"}, {"record", false}});
}
