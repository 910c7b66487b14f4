#include "songs/VideoThumbnail.h"

#include "app/AppManager.h"
#include "bundles/AssetDownloader.h"
#include "bundles/AssetbundleManager.h"
#include "common/OfflineMode.h"
#include "engine/core/FindObjects.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"
#include "engine/widgets/Toggle.h"
#include "songs/AtlasLoader.h"
#include "songs/EmbededChecker.h"
#include "songs/FavoriteStates.h"
#include "songs/VideoSetter.h"
#include "ui/UIEventSyncExtension.h"

#include <nlohmann/json.hpp>

namespace {
// UTF-16 units of the UTF-8 sequence that starts with this byte (continuation bytes count 0).
std::size_t Utf16Units(unsigned char lead) {
    if ((lead & 0xC0) == 0x80) return 0;
    return lead >= 0xF0 ? 2 : 1;
}
}  // namespace

std::string VideoThumbnail::ShortTitle(std::string_view name) {
    std::size_t units = 0;
    std::size_t cut = name.size();
    for (std::size_t i = 0; i < name.size(); ++i) {
        const std::size_t add = Utf16Units(static_cast<unsigned char>(name[i]));
        if (add == 0) continue;
        if (units + add > titleLimit && cut == name.size()) cut = i;
        units += add;
    }
    if (units <= titleLimit) return std::string(name);
    return std::string(name.substr(0, cut)) + "...";
}

void VideoThumbnail::OnCreate() { FindPartners(); }

void VideoThumbnail::FindPartners() {
    button = Object().GetComponent<Button>();
    image = Object().GetComponent<Image>();
    favoriteToggle = Object().GetComponentInChildren<Toggle>(IncludeInactive::Yes);
}

void VideoThumbnail::SetScenePartners(VideoSetter* player, EmbededChecker* checker) {
    videoSetter = player;
    embededChecker = checker;
}

void VideoThumbnail::Initialize(const MasterInfoSongs& info) {
    songInfo = info;
    if (Text* label = title.Get()) label->text = ShortTitle(songInfo.Name);
    if (Text* label = length.Get()) label->text = std::string(songInfo.Length);
    const std::string fileName = FileName();
    if (embededChecker && embededChecker->IsEmbeded()) {
        if (Image* overlay = downloadProgressImage.Get()) overlay->Object().SetActive(false);
        isDownloaded = true;
    } else if (AssetbundleManager::UseAssetbundle() && AssetbundleManager::IsCached(fileName)) {
        // Stored already: load it into memory in the background, without the overlay.
        if (!AssetbundleManager::IsLoadedBundle(fileName)) AssetDownloader::DownloadOrEnqueue(fileName);
        isDownloaded = true;
    }
    if (image) GetSpriteFromAtlas();
    if (Button* own = button.Get()) own->onClick.Add(this, &VideoThumbnail::OnClickButton);
    InitializeFavoriteToggle();
    SetOverlayFill(isDownloaded ? 0 : 1);
}

void VideoThumbnail::ShowNotStored() {
    if (embededChecker && embededChecker->IsEmbeded()) return;  // shipped inside the application
    isDownloaded = false;
    SetOverlayFill(1);
}

void VideoThumbnail::GetSpriteFromAtlas() {
    auto* loader = FindObjectOfType<AtlasLoader>(IncludeInactive::Yes);
    if (!loader || !loader->Atlas()) return;
    const std::string fileName = FileName();
    if (const Sprite* sprite = loader->Atlas()->GetSprite(fileName))
        image->sprite = *sprite;
    else
        Log::Warning("Can't get sprite {0} from atlas.", fileName);
}

void VideoThumbnail::InitializeFavoriteToggle() {
    Toggle* heart = favoriteToggle.Get();
    if (!heart) return;
    // Before the listener exists, so setting it reaches nobody.
    heart->SetIsOn(FavoriteStates::instance && FavoriteStates::instance->GetState(songInfo.SongsMid));
    heart->onValueChanged.Add(this, &VideoThumbnail::OnFavoriteChanged);
}

void VideoThumbnail::OnFavoriteChanged(bool isOn) {
    FavoriteStates* store = FavoriteStates::instance;
    if (store && store->SetState(songInfo.SongsMid, isOn)) return;
    if (Toggle* heart = favoriteToggle.Get()) UIEventSyncExtension::SetValue(*heart, !isOn);
}

void VideoThumbnail::OnClickButton() {
    const std::string fileName = FileName();
    const bool embedded = embededChecker && embededChecker->IsEmbeded();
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
    const float fill = OverlayFill();
    if (fill == 1)
        SetOverlayFill(0);
    else if (fill == 0)
        Play();
}

void VideoThumbnail::OnPointerDown(const PointerEventData&) {
    if (!AssetbundleManager::UseAssetbundle() || !isDownloaded) return;
    if (VideoSetter* player = videoSetter.Get()) player->PrepareOnPress(FileName());
}

void VideoThumbnail::OnPointerUp(const PointerEventData&) {
    if (VideoSetter* player = videoSetter.Get()) player->PressEnded(FileName());
}

void VideoThumbnail::Download() {
    const std::string fileName = FileName();
    if (AssetbundleManager::IsLoadedBundle(fileName)) return SetOverlayFill(0);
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

void VideoThumbnail::DownloadAndPlay() {
    const std::string fileName = FileName();
    if (AssetbundleManager::IsLoadedBundle(fileName)) return;
    const std::uint64_t request = ++playRequest;
    AssetDownloader::NotifyWhenLoaded(fileName, [this, request, alive = Life()](bool loaded) {
        if (loaded && alive->alive && request == playRequest) Play();
    });
    Download();
    AssetDownloader::MoveToFront(fileName);  // before the stored songs loading in the background
    // A stored copy being checked: its first picture is decoded while the check reads.
    if (VideoSetter* player = videoSetter.Get()) player->PrepareWhileChecked(fileName);
}

// Owned by the application manager, so it outlives a scene change; it ends as soon as this
// thumbnail is gone, before touching it.
Task VideoThumbnail::ShowProgressForDownload() {
    const std::shared_ptr<LifeToken> alive = Life();
    const std::string fileName = FileName();
    if (AssetbundleManager::IsLoadedBundle(fileName)) {
        SetOverlayFill(0);
        co_return;
    }
    showingProgress = true;
    co_await Until([&alive, &fileName] {
        return !alive->alive || AssetDownloader::CurrentlyDownloadingFileName() == fileName;
    });
    float lowest = 1;
    while (alive->alive) {
        if (AssetbundleManager::IsLoadedBundle(fileName)) {
            SetOverlayFill(0);
            break;
        }
        const float left = 1 - AssetbundleManager::Progress();
        if (left < lowest) {
            lowest = left;
            SetOverlayFill(lowest);
        }
        co_await Seconds(progressInterval);
    }
    if (alive->alive) showingProgress = false;
}

void VideoThumbnail::Play() {
    if (VideoSetter* player = videoSetter.Get()) player->SetVideoAndPlay(FileName(), std::string(songInfo.Name));
}

// An uncovered card shows nothing of the overlay, the marks drawn on it included.
void VideoThumbnail::SetOverlayFill(float fill) {
    Image* overlay = downloadProgressImage.Get();
    if (!overlay) return;
    overlay->SetFillAmount(fill);
    overlay->Object().SetActive(fill > 0);
    // No download can start without the network: the cover keeps no download mark.
    if (SceneObject* mark = overlay->Object().Find("Arrow")) mark->SetActive(!OfflineMode::active);
}

// Without an overlay the song counts as uncovered.
float VideoThumbnail::OverlayFill() const {
    const Image* overlay = downloadProgressImage.Get();
    return overlay ? overlay->fillAmount : 0;
}

void VideoThumbnail::Describe(nlohmann::ordered_json& out) const {
    out["songsMid"] = songInfo.SongsMid;
    out["fileName"] = FileName();
    out["isDownloaded"] = isDownloaded;
    out["fill"] = OverlayFill();
}
