/*
 * Lists the song bundles stored on the device and deletes them one at a time or together. A passed
 * kid lock leads to Open, which calls Refresh; that takes a new list from StoredSongs, keeps it in
 * `songs`, and rebuilds the rows, totals and button states from it. Both ways of deleting go
 * through DeleteSong, which checks the queue, frees the player, deletes the file, covers the cards
 * and refreshes an open page, in that order. Callbacks that may come late hold the page weakly.
 */
#include "songs/StoragePage.h"

#include "bundles/AssetDownloader.h"
#include "bundles/AssetbundleManager.h"
#include "common/Action.h"
#include "common/CommonExtension.h"
#include "engine/core/Log.h"
#include "engine/platform/Device.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/RectTransform.h"
#include "engine/widgets/Text.h"
#include "masterdata/LocalizedTextManager.h"
#include "masterdata/MasterTableSongs.h"
#include "songs/SongCard.h"
#include "songs/ThumbnailFactory.h"
#include "songs/VideoSetter.h"
#include "ui/KidLockPopup.h"
#include "ui/PopupManager.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>

namespace {
constexpr double megabyte = 1024.0 * 1024.0;
constexpr double gigabyte = 1024.0 * megabyte;

// Fills in the first "{0}" by plain search, so other braces in a translated text do no harm. A
// text without the placeholder comes back unchanged.
std::string WithArgument(std::string text, const std::string& argument) {
    const auto at = text.find("{0}");
    if (at != std::string::npos) text.replace(at, 3, argument);
    return text;
}

bool HeldByQueue(const std::string& fileName) {
    return AssetDownloader::CurrentlyDownloadingFileName() == fileName || AssetDownloader::IsInQueue(fileName);
}
}  // namespace

// ---- the stored songs ----

std::vector<StoragePage::StoredSong> StoragePage::StoredSongs() {
    std::vector<StoredSong> stored;
    const MasterTableSongs::Dictionary* table = MasterTableSongs::GetDic();
    if (!table) return stored;
    std::set<std::string> seen;  // two rows may name one bundle; it is stored once
    for (const auto& [songsMid, song] : *table) {
        const std::string fileName(song.FileName.value_or(""));
        // The empty check comes first, so a song without a bundle name never enters `seen`. For a
        // repeated name, the row met first gives the title.
        if (fileName.empty() || !seen.insert(fileName).second) continue;
        const std::optional<std::int64_t> bytes = AssetbundleManager::StoredSize(fileName);
        if (!bytes) continue;
        stored.push_back({fileName, std::string(song.Name), *bytes, HeldByQueue(fileName)});
    }
    std::stable_sort(stored.begin(), stored.end(), [](const StoredSong& a, const StoredSong& b) {
        return a.bytes != b.bytes ? a.bytes > b.bytes : a.title < b.title;
    });
    return stored;
}

// Units are powers of 1024: 1,610,612,736 bytes gives "1.5 GB". 20,000 bytes is about 0.02 MB and
// is raised to "0.1 MB", while zero or a negative count gives "0.0 MB".
std::string StoragePage::SizeText(std::int64_t bytes) {
    const double size = static_cast<double>(std::max<std::int64_t>(bytes, 0));
    if (size >= gigabyte) return fmt::format("{:.1f} GB", size / gigabyte);
    const double megabytes = size / megabyte;
    return fmt::format("{:.1f} MB", bytes > 0 ? std::max(megabytes, 0.1) : 0.0);
}

// ---- texts ----

std::string StoragePage::LocalizedText(const std::string& key) {
    return CommonExtension::FindLocalizedText(key).value_or(BuiltInText(key, LocalizedTextManager::Language()));
}

std::string StoragePage::BuiltInText(const std::string& key, int language) {
    struct Texts {
        const char* key;
        const char* english;
        const char* korean;
    };
    static constexpr Texts texts[] = {
        {ButtonKey, "Storage", "저장 공간"},
        {TitleKey, "Songs on this device", "이 기기에 저장된 노래"},
        {UsedKey, "Songs use {0}", "노래가 쓰는 공간 {0}"},
        {FreeKey, "Free space {0}", "남은 공간 {0}"},
        {DeleteKey, "Delete", "삭제"},
        {DeleteAllKey, "Delete all", "모두 삭제"},
        {ConfirmKey, "Delete all songs ({0})?\nThey can be downloaded again.",
         "저장된 노래 {0}곡을 모두 삭제할까요?\n나중에 다시 받을 수 있어요."},
        {EmptyKey, "No songs are stored on this device.", "이 기기에 저장된 노래가 없어요."},
        {BusyKey, "Downloading", "받는 중"},
    };
    // The comparison is by content, since `key` is a std::string. Every language other than Korean
    // gets the English text, and an unknown key is returned as it is, so it shows up on screen.
    for (const Texts& entry : texts)
        if (key == entry.key) return language == LocalizedTextManager::Korean ? entry.korean : entry.english;
    return key;
}

// ---- lifecycle ----

void StoragePage::OnCreate() {
    if (Button* button = openButton.Get()) button->onClick.Add(this, &StoragePage::OnClickOpen);
    if (Button* button = closeButton.Get()) button->onClick.Add(this, &StoragePage::Close);
    if (Button* button = deleteAllButton.Get()) button->onClick.Add(this, &StoragePage::AskDeleteAll);
    if (SceneObject* shown = page.Get()) shown->SetActive(false);
}

// Removes the same object and method pairs that OnCreate added. A button that is already gone is
// skipped.
void StoragePage::OnDestroy() {
    if (Button* button = openButton.Get()) button->onClick.Remove(this, &StoragePage::OnClickOpen);
    if (Button* button = closeButton.Get()) button->onClick.Remove(this, &StoragePage::Close);
    if (Button* button = deleteAllButton.Get()) button->onClick.Remove(this, &StoragePage::AskDeleteAll);
}

// The gate may answer after this page is gone (a scene change), so it holds a weak reference.
void StoragePage::OnClickOpen() {
    WeakRef<StoragePage> self = this;
    KidLockPopup::ShowKidsLockPopup([self](bool passed) {
        if (StoragePage* storage = self.Get(); storage && passed) storage->Open();
    });
}

// The page object's own active flag is the open state; no second flag has to be kept in step with
// it.
bool StoragePage::IsOpen() const {
    const SceneObject* shown = page.Get();
    return shown && shown->IsActiveSelf();
}

void StoragePage::Open() {
    if (SceneObject* shown = page.Get()) shown->SetActive(true);
    Refresh();
}

void StoragePage::Close() {
    if (PopupManager* manager = popups.Get()) manager->Close();
    if (SceneObject* shown = page.Get()) shown->SetActive(false);
}

// ---- the list ----

void StoragePage::Refresh() {
    songs = StoredSongs();
    if (SceneObject* content = rowParent.Get()) {
        for (const auto& row : content->Children()) SceneObject::Destroy(row.get());
        // The content is as tall as its rows: 3 songs at a row height of 100 give 300, and an
        // empty list gives 0.
        if (auto* rect = content->GetComponent<RectTransform>()) rect->sizeDelta.y = rowHeight * static_cast<float>(songs.size());
    }
    for (std::size_t i = 0; i < songs.size(); ++i) {
        AddRow(songs[i], static_cast<int>(i));
        if (songs[i].busy) RefreshWhenReleased(songs[i].fileName);
    }

    std::int64_t used = 0;
    for (const StoredSong& song : songs) used += song.bytes;
    if (Text* text = usedText.Get()) text->text = WithArgument(LocalizedText(UsedKey), SizeText(used));
    if (Text* text = freeText.Get())
        text->text = WithArgument(LocalizedText(FreeKey), SizeText(CommonExtension::MegabytesToBytes(Device::FreeMegabytes())));
    if (Text* text = emptyText.Get()) {
        text->text = LocalizedText(EmptyKey);
        text->Object().SetActive(songs.empty());
    }
    if (Text* text = titleText.Get()) text->text = LocalizedText(TitleKey);
    // One song that is not busy is enough to enable the button; an empty list or one with only
    // busy songs disables it.
    const bool anyDeletable = std::any_of(songs.begin(), songs.end(), [](const StoredSong& song) { return !song.busy; });
    if (Button* button = deleteAllButton.Get()) {
        button->SetInteractable(anyDeletable);
        if (auto* label = button->Object().GetComponentInChildren<Text>()) label->text = LocalizedText(DeleteAllKey);
    }
}

void StoragePage::RefreshWhenReleased(const std::string& fileName) {
    // Each Refresh calls this for every busy row, so the set lets through one listener per bundle
    // name; otherwise repeated refreshes would pile up callbacks.
    if (!awaitingRelease.insert(fileName).second) return;
    WeakRef<StoragePage> self = this;
    AssetDownloader::NotifyWhenLoaded(fileName, [self, fileName](bool) {
        StoragePage* storage = self.Get();
        if (!storage) return;
        // Erased before the refresh, and even when the page is closed, so a song that is busy
        // again can be listened for anew.
        storage->awaitingRelease.erase(fileName);
        if (storage->IsOpen()) storage->Refresh();
    });
}

void StoragePage::AddRow(const StoredSong& song, int index) {
    SceneObject* content = rowParent.Get();
    if (!content || !rowTemplate) return;
    SceneObject& row = Instantiate(rowTemplate, content);
    row.name = song.fileName;  // rows are found by the song's bundle name
    if (auto* rect = row.GetComponent<RectTransform>()) rect->anchoredPosition.y = rowHeight * static_cast<float>(index);
    if (SceneObject* title = row.Find("Title"))
        if (auto* text = title->GetComponent<Text>()) text->text = song.title;
    if (SceneObject* size = row.Find("Size"))
        if (auto* text = size->GetComponent<Text>()) text->text = SizeText(song.bytes);
    if (SceneObject* busy = row.Find("Busy")) {
        // The busy label may be inactive in the template, so the search includes inactive objects.
        if (auto* text = busy->GetComponentInChildren<Text>(IncludeInactive::Yes)) text->text = LocalizedText(BusyKey);
        busy->SetActive(song.busy);
    }
    if (SceneObject* remove = row.Find("DeleteButton")) {
        if (auto* text = remove->GetComponentInChildren<Text>(IncludeInactive::Yes)) text->text = LocalizedText(DeleteKey);
        remove->SetActive(!song.busy);
        if (auto* button = remove->GetComponent<Button>()) {
            WeakRef<StoragePage> self = this;
            // The name is copied into the listener because `song` refers to an element of `songs`,
            // which the next Refresh replaces.
            button->onClick.Add([self, fileName = song.fileName] {
                if (StoragePage* storage = self.Get())
                    if (Status deleted = storage->DeleteSong(fileName); !deleted) Log::Warning("{}", deleted.Error());
            });
        }
    }
}

// ---- deleting ----

Status StoragePage::DeleteSong(const std::string& fileName) {
    // The queue is asked again here: the row's busy flag dates from the last Refresh, and a
    // download may have started since.
    if (HeldByQueue(fileName)) return Fail("song " + fileName + " not deleted: it is downloading");
    if (VideoSetter* player = videoSetter.Get(); player && player->HoldsSong(fileName)) player->ReleaseSong();
    // On failure this returns before the cards are covered, so they go on showing the song as
    // stored.
    if (Status deleted = AssetbundleManager::DeleteStored(fileName); !deleted) return deleted;
    Log::Info("storage: deleted song {}", fileName);
    CoverThumbnails(fileName);
    if (IsOpen()) Refresh();
    return {};
}

// Goes through all the cards without stopping at a match, since several songs may share one
// bundle.
void StoragePage::CoverThumbnails(const std::string& fileName) {
    ThumbnailFactory* factory = thumbnailFactory.Get();
    if (!factory) return;
    for (SongCard* card : factory->Cards())
        if (card->FileName() == fileName) card->ShowNotStored();
}

void StoragePage::AskDeleteAll() {
    // The question names the number that can go: with 5 listed and 1 busy it says 4.
    const auto deletable = std::count_if(songs.begin(), songs.end(), [](const StoredSong& song) { return !song.busy; });
    if (deletable == 0) return;
    PopupManager* manager = popups.Get();
    if (!manager) return DeleteAll();
    manager->OpenWithYesNoButtons(WithArgument(LocalizedText(ConfirmKey), std::to_string(deletable)),
                                  Action::Of(this, &StoragePage::DeleteAll), nullptr);
}

void StoragePage::DeleteAll() {
    // Loops over its own new list, not `songs`: DeleteSong may refresh the page and replace
    // `songs` midway. A failed song is logged and the rest still go.
    for (const StoredSong& song : StoredSongs()) {
        if (song.busy) continue;
        if (Status deleted = DeleteSong(song.fileName); !deleted) Log::Warning("{}", deleted.Error());
    }
    Refresh();
}

// Reports the list as of the last Refresh without reading storage again, so a page never opened
// gives no songs and 0 bytes.
void StoragePage::Describe(nlohmann::ordered_json& out) const {
    out["open"] = IsOpen();
    std::int64_t used = 0;
    // `list` points into `out`, and adding a key to an ordered_json may move its elements, so the
    // array is filled before "usedBytes" is added.
    auto& list = out["songs"] = nlohmann::ordered_json::array();
    for (const StoredSong& song : songs) {
        list.push_back({{"fileName", song.fileName}, {"bytes", song.bytes}, {"busy", song.busy}});
        used += song.bytes;
    }
    out["usedBytes"] = used;
}
