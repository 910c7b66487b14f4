#include "songs/VisibleThumbnails.h"

#include "songs/SongCard.h"
#include "songs/ThumbnailFactory.h"

std::vector<AutoplaySong> VisibleThumbnails::VisibleSongs() const {
    std::vector<AutoplaySong> songs;
    ThumbnailFactory* own = factory.Get();
    if (!own) return songs;
    // The row's cards in order are what the child sees; a hidden card is not on screen.
    for (const SongCard* card : own->Shown())
        songs.push_back({card->FileName(), std::string(card->SongInfo().Name), card->IsDownloaded()});
    return songs;
}

void VisibleThumbnails::Download(const std::string& fileName) {
    if (const ThumbnailFactory* own = factory.Get())
        if (SongCard* card = own->CardOf(fileName)) card->Download();
}
