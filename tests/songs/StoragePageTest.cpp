// The parents' storage page in the real catalogue scene, over real song bundles served on
// 127.0.0.1 and stored in the data folder, drawn offscreen and driven through the real pointer
// path: behind the kid lock, the list and totals, deleting one song and every song, songs the queue
// or the player holds, and an empty store.

#include "DrawnCatalogueFixture.h"

#include "common/CommonExtension.h"
#include "engine/automation/AutomationServer.h"
#include "engine/automation/PointerActions.h"
#include "engine/core/Input.h"
#include "engine/media/VideoPlayer.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Canvas.h"
#include "masterdata/LocalizedTextManager.h"
#include "scenes/PopupScenes.h"
#include "songs/StoragePage.h"
#include "ui/KidLockPopup.h"

#include <cstdlib>
#include <memory>

namespace {

const std::string page = "StoragePage/Page";
const std::string rows = page + "/List/Content/";
const std::string yesNo = "StoragePage/PopupManager/YesNoPopup";

class StoragePageTest : public DrawnCatalogueFixture {
protected:
    void SetUp() override {
        DrawnCatalogueFixture::SetUp();
        RegisterPopupScenes();
        DeviceOverrides::SetFreeMegabytes(3 * 1024 + 512);
    }
    void TearDown() override {
        DrawnCatalogueFixture::TearDown();
        LocalizedTextManager::SetLanguage(LocalizedTextManager::English);
    }

    // A song's bundle: a real clip under the song's name and padding that sets its size.
    void ServeSong(const std::string& fileName, std::size_t padding, bool hold = false) {
        const fs::path clip = fs::path(SONGS_SONG_CLIPS) / "three-seconds.mp4";
        Served served(MakeBundle({{fileName + ".mp4", clip, std::nullopt},
                                  {"padding.bin", {}, RandomBytes(padding, static_cast<unsigned>(padding))}}));
        served.hold = hold;
        Serve(fileName, std::move(served));
    }
    static void Click(const std::string& path) {
        const Status clicked = PointerActions::Click(path);
        ASSERT_TRUE(clicked.IsOk()) << path << ": " << clicked.Error();
        Engine::RunFrame();
    }
    static std::string TextAt(const std::string& path) {
        SceneObject* object = AutomationServer::FindByPath(path);
        const Text* text = object ? object->GetComponentInChildren<Text>() : nullptr;
        return text ? text->text : "<no text at " + path + ">";
    }
    // The storage button, then the kid lock passed with the right taps.
    static void OpenThroughTheKidLock() {
        Click("Canvas/StorageButton");
        ASSERT_TRUE(Engine::RunUntil([] { return Shown("KidsLockPopup/Panel/ButtonGrid"); }, 30));
        EXPECT_FALSE(Shown(page)) << "nothing before the gate is passed";
        for (int number : std::vector<int>(KidLockPopup::numberSortValueList)) {
            for (int i = 0; i < KidLockPopup::numberCount; ++i) {
                const std::string button = "KidsLockPopup/Panel/ButtonGrid/NumberButton" + std::to_string(i);
                if (TextAt(button + "/Label") == std::to_string(number)) {
                    Click(button);
                    break;
                }
            }
        }
        ASSERT_TRUE(Engine::RunUntil([] { return Shown(page) && !Shown("KidsLockPopup"); }, 30));
    }
    static StoragePage& Storage() { return *FindObjectOfType<StoragePage>(); }
    // The rows on the page, top down.
    static std::vector<std::string> Rows() {
        std::vector<std::string> names;
        for (const auto& child : AutomationServer::FindByPath(rows.substr(0, rows.size() - 1))->Children())
            if (!child->IsDestroyed()) names.push_back(child->name);
        return names;
    }
    fs::path StoredFile(const std::string& name) { return AssetData() / VersionFile(name); }
};

const std::vector<SongRow> threeSongs = {
    {1, "Twinkle Twinkle Little Star", "twinkle"}, {2, "Hokey Pokey", "hokey"}, {3, "Bingo", "bingo"}};

// Behind the kid lock, the page lists the stored songs largest first with their files' sizes, the
// space they take together and the free space; a song that is not stored is not listed.
TEST_F(StoragePageTest, TheListAndTotalsMatchTheStoredFiles) {
    ServeSong("twinkle", 300 << 10);
    ServeSong("hokey", 900 << 10);
    ServeSong("bingo", 10 << 10);
    ShownCatalogue(threeSongs, {"twinkle", "hokey"});
    OpenThroughTheKidLock();

    EXPECT_EQ(Rows(), (std::vector<std::string>{"hokey", "twinkle"}));
    std::int64_t onDisk = 0;
    for (const char* name : {"hokey", "twinkle"}) {
        const auto bytes = static_cast<std::int64_t>(fs::file_size(StoredFile(name)));
        onDisk += bytes;
        EXPECT_EQ(TextAt(rows + name + "/Size"), StoragePage::SizeText(bytes)) << name;
        EXPECT_TRUE(Shown(rows + name + "/DeleteButton")) << name;
    }
    EXPECT_EQ(TextAt(rows + "hokey/Title"), "Hokey Pokey");
    EXPECT_EQ(TextAt(page + "/Used"), "Songs use " + StoragePage::SizeText(onDisk));
    EXPECT_EQ(TextAt(page + "/Free"), "Free space 3.5 GB");
    EXPECT_FALSE(Shown(page + "/List/Empty"));

    // Sizes a parent reads at once.
    const std::pair<std::int64_t, const char*> sizes[] = {
        {0, "0.0 MB"}, {5, "0.1 MB"}, {(1 << 20) * 12 + (1 << 19), "12.5 MB"}, {std::int64_t(3) << 30, "3.0 GB"}};
    for (const auto& [bytes, text] : sizes) EXPECT_EQ(StoragePage::SizeText(bytes), text) << bytes;

    Input::PressKey(KeyCode::Escape);  // the back key closes the page
    Engine::RunFrame();
    Input::ReleaseKey(KeyCode::Escape);
    Engine::RunFrame();
    EXPECT_FALSE(Shown(page));
    EXPECT_EQ(FilesIn(AssetData()).size(), 2u) << "closing deletes nothing";
}

// "Delete" removes that song's stored file alone; its card is covered again at once, and the next
// tap on it downloads it again from the server.
TEST_F(StoragePageTest, DeletingOneSongCoversItsCardAndTheNextTapDownloadsItAgain) {
    ServeSong("twinkle", 300 << 10);
    ServeSong("hokey", 900 << 10);
    ThumbnailFactory& factory = ShownCatalogue(threeSongs, {"twinkle", "hokey"});
    const fs::path manifest = AssetbundleManager::ManifestFolder() / ManifestName;
    ASSERT_TRUE(fs::exists(manifest));
    SongCard& twinkle = ThumbnailOf(factory, "twinkle");
    ASSERT_EQ(Fill(twinkle), 0);
    OpenThroughTheKidLock();

    Click(rows + "twinkle/DeleteButton");
    EXPECT_FALSE(fs::exists(StoredFile("twinkle")));
    EXPECT_EQ(FilesIn(AssetData()), std::vector<std::string>{VersionFile("hokey")}) << "the other song stays";
    EXPECT_TRUE(fs::exists(manifest)) << "the manifest stays";
    EXPECT_TRUE(fs::exists(root / "master-0.bytes")) << "the master data stays";
    EXPECT_TRUE(AssetbundleManager::IsLoadedBundle("hokey"));
    EXPECT_FALSE(AssetbundleManager::IsLoadedBundle("twinkle"));
    EXPECT_EQ(Rows(), std::vector<std::string>{"hokey"});
    EXPECT_EQ(TextAt(page + "/Used"), "Songs use " + StoragePage::SizeText(fs::file_size(StoredFile("hokey"))));
    EXPECT_EQ(Fill(twinkle), 1) << "covered again at once";
    EXPECT_FALSE(twinkle.IsDownloaded());
    EXPECT_TRUE(ViewOf(factory, "twinkle").downloadProgressImage.Get()->Object().IsActiveSelf()) << "and so drawn";

    Click(page + "/CloseButton");
    EXPECT_EQ(Requests("GET", "twinkle"), 1);
    Click("Canvas/Scroll View/Content/Twinkle Twinkle Little Star");
    ASSERT_TRUE(LoadedAndIdle("twinkle"));
    EXPECT_EQ(Requests("GET", "twinkle"), 2) << "fetched again from the server";
    EXPECT_TRUE(fs::exists(StoredFile("twinkle")));
    ASSERT_TRUE(RunUntil([&] { return Fill(twinkle) == 0; })) << "the overlay shrinks away";
    EXPECT_TRUE(Plays().empty()) << "the tap that downloads does not play";
}

// "Delete all" asks first: no keeps everything, yes deletes every stored song and covers every card.
TEST_F(StoragePageTest, DeleteAllAsksFirstThenDeletesEverySong) {
    ServeSong("twinkle", 300 << 10);
    ServeSong("hokey", 900 << 10);
    ThumbnailFactory& factory = ShownCatalogue(threeSongs, {"twinkle", "hokey"});
    OpenThroughTheKidLock();

    Click(page + "/DeleteAllButton");
    ASSERT_TRUE(Shown(yesNo));
    EXPECT_EQ(TextAt(yesNo + "/Panel/Text"), "Delete all songs (2)?\nThey can be downloaded again.");
    Click(yesNo + "/Panel/ButtonGroup/NoButton");
    EXPECT_FALSE(Shown(yesNo));
    EXPECT_EQ(FilesIn(AssetData()).size(), 2u) << "no keeps every song";

    Click(page + "/DeleteAllButton");
    Click(yesNo + "/Panel/ButtonGroup/YesButton");
    EXPECT_FALSE(Shown(yesNo));
    EXPECT_TRUE(FilesIn(AssetData()).empty());
    EXPECT_TRUE(Rows().empty());
    EXPECT_TRUE(Shown(page + "/List/Empty"));
    for (SongCard* card : factory.Cards()) EXPECT_EQ(Fill(*card), 1) << card->FileName();
    EXPECT_FALSE(AssetbundleManager::Manifest() == nullptr) << "the manifest is not a song";
}

// A stored song the queue is opening cannot be deleted (its row says so and "Delete all" leaves
// it); the download running meanwhile arrives whole. A song the player holds is closed first.
TEST_F(StoragePageTest, SongsTheQueueOrThePlayerHoldAreNeverTorn) {
    ServeSong("twinkle", 300 << 10);
    ServeSong("hokey", 900 << 10);
    ServeSong("bingo", 200 << 10, /*hold=*/true);
    ThumbnailFactory& factory = ShownCatalogue(threeSongs, {"twinkle", "hokey"});

    // Bingo downloads slowly; twinkle waits behind it to be opened again.
    Click("Canvas/Scroll View/Content/Bingo");
    ASSERT_TRUE(RunUntil([] { return AssetDownloader::CurrentlyDownloadingFileName() == "bingo"; }));
    AssetbundleManager::UnloadAssetbundle("twinkle");
    AssetDownloader::DownloadOrEnqueue("twinkle");
    ASSERT_TRUE(RunUntil([] { return AssetDownloader::IsInQueue("twinkle"); }));
    OpenThroughTheKidLock();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"hokey", "twinkle"})) << "bingo is not stored yet";
    EXPECT_TRUE(Shown(rows + "twinkle/Busy"));
    EXPECT_FALSE(Shown(rows + "twinkle/DeleteButton"));
    EXPECT_EQ(TextAt(rows + "twinkle/Busy"), "Downloading");
    const Status refused = Storage().DeleteSong("twinkle");
    EXPECT_FALSE(refused);
    Click(page + "/DeleteAllButton");
    EXPECT_EQ(TextAt(yesNo + "/Panel/Text"), "Delete all songs (1)?\nThey can be downloaded again.");
    Click(yesNo + "/Panel/ButtonGroup/YesButton");
    EXPECT_FALSE(fs::exists(StoredFile("hokey")));
    EXPECT_TRUE(fs::exists(StoredFile("twinkle"))) << "the busy song is left";
    released = true;
    ASSERT_TRUE(LoadedAndIdle("twinkle"));
    EXPECT_TRUE(AssetbundleManager::IsLoadedBundle("bingo"));
    EXPECT_EQ(Xxh3::Hex(ReadFile(StoredFile("bingo"))), HashOf("bingo")) << "the download arrived whole";
    EXPECT_EQ(Rows(), (std::vector<std::string>{"twinkle", "bingo"})) << "the open page follows the queue";
    EXPECT_TRUE(Shown(rows + "twinkle/DeleteButton"));
    EXPECT_FALSE(Shown(rows + "twinkle/Busy"));
    Click(page + "/CloseButton");

    // Twinkle plays; deleting it closes the player first.
    ASSERT_TRUE(RunUntil([&] { return Fill(ThumbnailOf(factory, "twinkle")) == 0; }));
    Click("Canvas/Scroll View/Content/Twinkle Twinkle Little Star");
    VideoPlayer& player = *FindObjectOfType<VideoPlayer>(IncludeInactive::Yes);
    ASSERT_TRUE(RunUntil([&] { return player.IsPlaying() && player.Time() > 0; }));
    const Status deleted = Storage().DeleteSong("twinkle");
    ASSERT_TRUE(deleted) << deleted.Error();
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_FALSE(player.Clip());
    EXPECT_FALSE(AutomationServer::FindByPath("PlayerCanvas")->GetComponent<Canvas>()->IsEnabled());
    EXPECT_TRUE(AutomationServer::FindByPath("Canvas")->GetComponent<Canvas>()->IsEnabled()) << "back on the row";
    EXPECT_FALSE(fs::exists(StoredFile("twinkle")));
    EXPECT_EQ(Fill(ThumbnailOf(factory, "twinkle")), 1);
    for (int frame = 0; frame < 10; ++frame) Engine::RunFrame();
}

// With nothing stored the page says so, the totals are zero and "Delete all" asks nothing.
TEST_F(StoragePageTest, AnEmptyStoreSaysSo) {
    ShownCatalogue(threeSongs, {});
    OpenThroughTheKidLock();
    EXPECT_TRUE(Rows().empty());
    EXPECT_TRUE(Shown(page + "/List/Empty"));
    EXPECT_EQ(TextAt(page + "/List/Empty"), "No songs are stored on this device.");
    CommonExtension::SetTextLookup([](const std::string& key) { return key == "STORAGE_EMPTY" ? "Rien ici" : key; });
    Storage().Refresh();
    EXPECT_EQ(TextAt(page + "/List/Empty"), "Rien ici") << "the text table's text wins";
    LocalizedTextManager::Install();
    EXPECT_EQ(TextAt(page + "/Used"), "Songs use 0.0 MB");
    EXPECT_FALSE(AutomationServer::FindByPath(page + "/DeleteAllButton")->GetComponent<Button>()->Interactable());
    Storage().AskDeleteAll();
    Engine::RunFrame();
    EXPECT_FALSE(Shown(yesNo));
}

// The page as a parent sees it, in English and in Korean.
TEST_F(StoragePageTest, ScreenshotsInEnglishAndKorean) {
    ServeSong("twinkle", 300 << 10);
    ServeSong("hokey", 900 << 10);
    ServeSong("bears", 2 << 20);
    ServeSong("bingo", 40 << 10, /*hold=*/true);
    const std::vector<SongRow> songs = {{1, "Twinkle Twinkle Little Star", "twinkle"},
                                        {2, "Hokey Pokey", "hokey"},
                                        {3, "곰 세 마리", "bears"},
                                        {4, "Bingo", "bingo"}};
    ShownCatalogue(songs, {"twinkle", "hokey", "bears"});
    AssetbundleManager::UnloadAssetbundle("hokey");
    AssetDownloader::DownloadOrEnqueue("bingo");  // held: hokey waits behind it and shows as busy
    ASSERT_TRUE(RunUntil([] { return AssetDownloader::CurrentlyDownloadingFileName() == "bingo"; }));
    AssetDownloader::DownloadOrEnqueue("hokey");
    ASSERT_TRUE(RunUntil([] { return AssetDownloader::IsInQueue("hokey"); }));
    for (const auto& [language, name] : {std::pair{LocalizedTextManager::English, "en"}, std::pair{LocalizedTextManager::Korean, "ko"}}) {
        LocalizedTextManager::SetLanguage(language);
        StoragePage& storage = Storage();
        storage.Open();
        for (int frame = 0; frame < 3; ++frame) Engine::RunFrame();
        ASSERT_TRUE(PointerActions::Screenshot(Screenshots() / (std::string("Rud_Udi_Songs-storage-") + name + ".png")).IsOk());
        storage.AskDeleteAll();
        for (int frame = 0; frame < 3; ++frame) Engine::RunFrame();
        ASSERT_TRUE(PointerActions::Screenshot(Screenshots() / (std::string("Rud_Udi_Songs-storage-delete-all-") + name + ".png")).IsOk());
        Click(yesNo + "/Panel/ButtonGroup/NoButton");
        storage.Close();
    }
    EXPECT_EQ(StoragePage::BuiltInText(StoragePage::DeleteKey, LocalizedTextManager::Korean), "삭제");
    released = true;
    EXPECT_TRUE(LoadedAndIdle("hokey"));
}

}  // namespace
