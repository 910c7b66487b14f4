#pragma once
// The parents' storage page, behind the kid lock: the songs stored on this device with their sizes,
// the space they take and the free space left, and a way to delete one song or all of them.
//
// Only songs' stored bundles are deleted, through the bundle manager (never the master data, the
// atlas, other bundles or the settings). A deleted song's card is covered again at once, so the
// next tap downloads it. A song the download queue holds (downloading, or waiting to be opened)
// cannot be deleted: its row says it is busy and "Delete all" leaves it, so no transfer or opening
// is torn; once the queue lets it go, an open page lists it again with its delete button. A song
// whose clip the player holds is closed in the player first, then deleted.
//
// The component lives on an object that stays active; the page itself is a child shown while open.

#include "engine/core/Component.h"
#include "engine/core/LifeToken.h"
#include "engine/core/Result.h"
#include "engine/core/SceneObject.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class Button;
class PopupManager;
class Text;
class ThumbnailFactory;
class VideoSetter;

class StoragePage : public Component {
public:
    struct StoredSong {
        std::string fileName;
        std::string title;
        std::int64_t bytes = 0;
        bool busy = false;  // held by the download queue: not deletable now
    };

    // The texts, by key in the text table; a key the table lacks shows the built-in English or
    // Korean text ("{0}" takes a size or a count).
    static constexpr const char* ButtonKey = "STORAGE_BUTTON";
    static constexpr const char* TitleKey = "STORAGE_TITLE";
    static constexpr const char* UsedKey = "STORAGE_USED";
    static constexpr const char* FreeKey = "STORAGE_FREE";
    static constexpr const char* DeleteKey = "STORAGE_DELETE";
    static constexpr const char* DeleteAllKey = "STORAGE_DELETE_ALL";
    static constexpr const char* ConfirmKey = "STORAGE_DELETE_ALL_CONFIRM";
    static constexpr const char* EmptyKey = "STORAGE_EMPTY";
    static constexpr const char* BusyKey = "STORAGE_BUSY";

    // Scene settings, in place before the component is created.
    WeakRef<SceneObject> page;       // shown while open
    WeakRef<SceneObject> rowParent;  // the list's content; rows are laid out top down
    // One row: texts "Title" and "Size", a "DeleteButton" with a Button, a "Busy" text.
    Prefab rowTemplate;
    float rowHeight = 100;
    WeakRef<Text> titleText;
    WeakRef<Text> usedText;
    WeakRef<Text> freeText;
    WeakRef<Text> emptyText;
    WeakRef<Button> openButton;  // opens the kid lock, then the page
    WeakRef<Button> closeButton;
    WeakRef<Button> deleteAllButton;
    WeakRef<PopupManager> popups;  // asks before "Delete all"
    WeakRef<ThumbnailFactory> thumbnailFactory;
    WeakRef<VideoSetter> videoSetter;

    // The songs of the songs table whose current version is stored, largest first (equal sizes by
    // title), each song once.
    static std::vector<StoredSong> StoredSongs();
    // "12.3 MB" below a gigabyte, "4.5 GB" from one; a stored file of a few bytes shows 0.1 MB.
    static std::string SizeText(std::int64_t bytes);
    static std::string LocalizedText(const std::string& key);
    static std::string BuiltInText(const std::string& key, int language);

    void OnCreate() override;
    void OnDestroy() override;
    void Describe(nlohmann::ordered_json& out) const override;

    bool IsOpen() const;
    void Open();
    void Close();
    // Lists the stored songs again, with the totals; every text in the current language.
    void Refresh();
    Status DeleteSong(const std::string& fileName);
    // Asks first; a yes deletes every stored song that is not busy.
    void AskDeleteAll();
    void DeleteAll();

private:
    void OnClickOpen();
    void AddRow(const StoredSong& song, int index);
    void CoverThumbnails(const std::string& fileName);
    // Lists again, if open, when the queue lets a busy song go.
    void RefreshWhenReleased(const std::string& fileName);

    std::vector<StoredSong> songs;  // as listed
    std::set<std::string> awaitingRelease;  // busy songs whose release is listened for
};
