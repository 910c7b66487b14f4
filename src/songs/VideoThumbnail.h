#pragma once
// One song of the catalogue: its picture, title, length, favourite heart and download overlay,
// and what a tap does (play, load, download). The overlay covers the card while the song still
// has to be fetched and shrinks as the download runs.

#include "engine/core/Component.h"
#include "engine/core/LifeToken.h"
#include "engine/core/Task.h"
#include "engine/widgets/PointerEvents.h"
#include "masterdata/MasterInfoSongs.h"

#include <cstdint>
#include <string>

class Button;
class EmbededChecker;
class Image;
class SceneObject;
class Text;
class Toggle;
class VideoSetter;

class VideoThumbnail : public Component, public IPointerDownHandler, public IPointerUpHandler {
public:
    // Titles longer than this many UTF-16 units are cut and end in "...".
    static constexpr std::size_t titleLimit = 20;
    // The overlay task looks at the download this often.
    static constexpr double progressInterval = 0.2;

    // Scene settings.
    WeakRef<Text> title;
    WeakRef<Text> length;
    WeakRef<Image> downloadProgressImage;
    WeakRef<SceneObject> newImage;

    const MasterInfoSongs& SongInfo() const { return songInfo; }
    bool IsDownloaded() const { return isDownloaded; }
    Toggle* FavoriteToggle() const { return favoriteToggle.Get(); }
    SceneObject* NewImage() const { return newImage.Get(); }
    // The song's bundle (and clip and picture) name.
    std::string FileName() const { return std::string(songInfo.FileName.value_or("")); }

    void OnCreate() override;
    void Describe(nlohmann::ordered_json& out) const override;

    // The scene's song player and embedded-build flag, handed over by the factory that builds the
    // row (looked up once for the row: a search from each new card would walk every card before it).
    void SetScenePartners(VideoSetter* player, EmbededChecker* checker);
    void Initialize(const MasterInfoSongs& info);
    void OnClickButton();
    // A press on a stored song's card starts preparing its clip, so the tap that ends it shows
    // the first picture sooner; the release (or a drag taking the press over) ends it.
    void OnPointerDown(const PointerEventData& event) override;
    void OnPointerUp(const PointerEventData& event) override;
    void Download();
    void DownloadAndPlay();
    // The song's stored copy was deleted: the card is covered again, so the next tap downloads it.
    void ShowNotStored();
    void GetSpriteFromAtlas();
    void InitializeFavoriteToggle();
    Task ShowProgressForDownload();

    // The title shown for a name: whole up to titleLimit UTF-16 units, else its first titleLimit
    // units and "..." (one unit fewer when the limit would split a character in two).
    static std::string ShortTitle(std::string_view name);

private:
    void FindPartners();
    void Play();
    void SetOverlayFill(float fill);
    float OverlayFill() const;
    void OnFavoriteChanged(bool isOn);

    MasterInfoSongs songInfo;
    bool isDownloaded = false;
    bool showingProgress = false;  // an overlay task of this thumbnail runs
    WeakRef<Button> button;
    WeakRef<Image> image;
    WeakRef<Toggle> favoriteToggle;
    WeakRef<VideoSetter> videoSetter;
    WeakRef<EmbededChecker> embededChecker;

    // The one play request waiting for a bundle: a later DownloadAndPlay replaces it.
    static inline std::uint64_t playRequest = 0;
};
