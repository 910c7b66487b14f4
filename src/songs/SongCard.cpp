#include "songs/SongCard.h"

#include "app/AppManager.h"
#include "bundles/AssetDownloader.h"
#include "bundles/AssetbundleManager.h"
#include "common/OfflineMode.h"
#include "songs/EmbededChecker.h"
#include "songs/FavoriteStates.h"
#include "songs/SongNames.h"
#include "songs/ThumbnailFactory.h"
#include "songs/VideoSetter.h"

SongCard::SongCard(ThumbnailFactory& row, const MasterInfoSongs& info, std::size_t creationIndex)
    : row(row), songInfo(info), nameKey(SongNames::Key(info.Name)), creationIndex(creationIndex) {}

bool SongCard::IsEmbedded() const {
    const EmbededChecker* checker = row.Checker();
    return checker && checker->IsEmbeded();
}

void SongCard::Initialize(bool stored) {
    const std::string fileName = FileName();
    if (IsEmbedded()) {
        isDownloaded = true;
    } else if (AssetbundleManager::UseAssetbundle() && stored) {
        // Stored already: load it into memory in the background, without the overlay.
        if (!AssetbundleManager::IsLoadedBundle(fileName)) AssetDownloader::DownloadOrEnqueue(fileName);
        isDownloaded = true;
    }
    favorite = FavoriteStates::instance && FavoriteStates::instance->GetState(songInfo.SongsMid);
    fill = isDownloaded ? 0 : 1;
}

void SongCard::SetNew(bool shown) {
    if (isNew == shown) return;
    isNew = shown;
    row.Redraw(*this);
}

void SongCard::ShowFavorite(bool isOn) {
    if (favorite == isOn) return;
    favorite = isOn;
    row.Redraw(*this);
}

void SongCard::OnFavoriteChanged(bool isOn) {
    FavoriteStates* store = FavoriteStates::instance;
    if (store && store->SetState(songInfo.SongsMid, isOn)) {
        favorite = isOn;
        return;
    }
    row.Redraw(*this);  // refused: the heart shows the state it keeps
}

void SongCard::ShowNotStored() {
    if (IsEmbedded()) return;  // shipped inside the application
    isDownloaded = false;
    SetFill(1);
}

void SongCard::OnClickButton() {
    const std::string fileName = FileName();
    const bool embedded = IsEmbedded();
    if (AssetbundleManager::UseAssetbundle()) {
        // An embedded build whose bundle is loaded already plays at once (DownloadAndPlay would do nothing).
        if (AssetbundleManager::IsLoadedBundle(fileName))
            Play();
        else if (embedded || AssetbundleManager::IsCached(fileName))
            DownloadAndPlay();
        else
            Download();  // no play: the child taps again once the overlay is gone
        return;
    }
    if (embedded) return Play();
    if (fill == 1)
        SetFill(0);
    else if (fill == 0)
        Play();
}

void SongCard::Download() {
    const std::string fileName = FileName();
    if (AssetbundleManager::IsLoadedBundle(fileName)) return SetFill(0);
    // Without the network nothing is fetched (a song deleted in such a run stays covered).
    if (OfflineMode::active) return;
    if (AssetDownloader::CurrentlyDownloadingFileName() == fileName || AssetDownloader::IsInQueue(fileName)) return;
    AppManager* manager = AppManager::_instance;
    // The manager shows its own message when it refuses.
    if (!manager || !manager->CanDownload(fileName)) return;
    AssetDownloader::DownloadOrEnqueue(fileName);
    // A task that outlived a failed download still watches this song: one is enough.
    if (!showingProgress) manager->StartTask(ShowProgressForDownload());
}

void SongCard::DownloadAndPlay() {
    const std::string fileName = FileName();
    if (AssetbundleManager::IsLoadedBundle(fileName)) return;
    const std::uint64_t request = ++playRequest;
    AssetDownloader::NotifyWhenLoaded(fileName, [this, request, alive = row.Life()](bool loaded) {
        if (loaded && alive->alive && request == playRequest) Play();
    });
    Download();
    AssetDownloader::MoveToFront(fileName);  // before the stored songs loading in the background
    // A stored copy being checked: its first picture is decoded while the check reads.
    if (VideoSetter* player = row.Player()) player->PrepareWhileChecked(fileName);
}

void SongCard::OnPress() {
    if (!AssetbundleManager::UseAssetbundle() || !isDownloaded) return;
    if (VideoSetter* player = row.Player()) player->PrepareOnPress(FileName());
}

void SongCard::OnPressEnded() {
    if (VideoSetter* player = row.Player()) player->PressEnded(FileName());
}

// Owned by the application manager, so it outlives a scene change; it ends as soon as the row
// holding this card is gone, before touching it.
Task SongCard::ShowProgressForDownload() {
    const std::shared_ptr<LifeToken> alive = row.Life();
    const std::string fileName = FileName();
    if (AssetbundleManager::IsLoadedBundle(fileName)) {
        SetFill(0);
        co_return;
    }
    showingProgress = true;
    co_await Until([&alive, &fileName] {
        return !alive->alive || AssetDownloader::CurrentlyDownloadingFileName() == fileName;
    });
    float lowest = 1;
    while (alive->alive) {
        if (AssetbundleManager::IsLoadedBundle(fileName)) {
            SetFill(0);
            break;
        }
        const float left = 1 - AssetbundleManager::Progress();
        if (left < lowest) {
            lowest = left;
            SetFill(lowest);
        }
        co_await Seconds(progressInterval);
    }
    if (alive->alive) showingProgress = false;
}

void SongCard::Play() {
    if (VideoSetter* player = row.Player()) player->SetVideoAndPlay(FileName(), std::string(songInfo.Name));
}

void SongCard::SetFill(float value) {
    fill = value;
    row.Redraw(*this);
}
