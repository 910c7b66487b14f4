#pragma once
// One song of the catalogue row as plain data: the song, the key its name is matched by, and what
// its card shows (stored or still to fetch, the download cover, the favourite heart, the new
// badge), with what a tap does (play, load, download). Cards far off screen are only this; a
// display object is bound to a card while it is on screen or next to it (see VideoThumbnail).

#include "engine/core/Task.h"
#include "masterdata/MasterInfoSongs.h"

#include <cstdint>
#include <string>

class ThumbnailFactory;

class SongCard {
public:
    // The overlay task looks at the download this often.
    static constexpr double progressInterval = 0.2;

    SongCard(ThumbnailFactory& row, const MasterInfoSongs& info, std::size_t creationIndex);

    const MasterInfoSongs& SongInfo() const { return songInfo; }
    // The song's bundle (and clip and picture) name.
    std::string FileName() const { return std::string(songInfo.FileName.value_or("")); }
    std::uint64_t NameKey() const { return nameKey; }
    // Its place among the row's cards in creation (songs-table) order.
    std::size_t CreationIndex() const { return creationIndex; }
    bool IsDownloaded() const { return isDownloaded; }
    // How much of the card the download cover hides: 1 whole, 0 none.
    float Fill() const { return fill; }
    bool IsFavorite() const { return favorite; }
    bool IsNew() const { return isNew; }

    // Reads the embedded flag and the favourites, and starts loading a stored song in the background.
    void Initialize(bool stored);
    void SetNew(bool shown);
    // The favourites store's state, shown without reaching the store again.
    void ShowFavorite(bool isOn);
    // A heart tapped: the store takes it, or the heart goes back.
    void OnFavoriteChanged(bool isOn);
    void OnClickButton();
    // A press on a stored song's card starts preparing its clip; its end lets an untapped one go.
    void OnPress();
    void OnPressEnded();
    void Download();
    void DownloadAndPlay();
    // The song's stored copy was deleted: the card is covered again, so the next tap downloads it.
    void ShowNotStored();
    Task ShowProgressForDownload();
    // Covers this much of the card (the download's part still to come).
    void SetFill(float value);

private:
    void Play();
    bool IsEmbedded() const;

    ThumbnailFactory& row;
    MasterInfoSongs songInfo;
    std::uint64_t nameKey = 0;
    std::size_t creationIndex = 0;
    float fill = 1;
    bool isDownloaded = false;
    bool favorite = false;
    bool isNew = false;
    bool showingProgress = false;  // an overlay task of this card runs

    // The one play request waiting for a bundle: a later DownloadAndPlay replaces it.
    static inline std::uint64_t playRequest = 0;
};
