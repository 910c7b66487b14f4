/*
 * Serves autoplay from two views of one factory: the song list walks the children of its row,
 * while a download searches its thumbnail list. Callers get names and a flag rather than
 * thumbnails, so a download starts from a file name and looks its card up afresh.
 */
#include "songs/VisibleThumbnails.h"

#include "engine/core/SceneObject.h"
#include "songs/ThumbnailFactory.h"
#include "songs/VideoThumbnail.h"

std::vector<AutoplaySong> VisibleThumbnails::VisibleSongs() const {
    std::vector<AutoplaySong> songs;
    const ThumbnailFactory* own = factory.Get();
    SceneObject* row = own ? own->thumbnailParent.Get() : nullptr;
    if (!row) return songs;
    // The row's children in order are what the child sees; a hidden card is not on screen.
    for (const auto& child : row->Children()) {
        if (child->IsDestroyed() || !child->IsActiveSelf()) continue;
        if (const auto* thumbnail = child->GetComponent<VideoThumbnail>())
            songs.push_back({thumbnail->FileName(), std::string(thumbnail->SongInfo().Name), thumbnail->IsDownloaded()});
    }
    return songs;
}

void VisibleThumbnails::Download(const std::string& fileName) {
    if (VideoThumbnail* thumbnail = Find(fileName)) thumbnail->Download();
}

VideoThumbnail* VisibleThumbnails::Find(const std::string& fileName) const {
    const ThumbnailFactory* own = factory.Get();
    if (!own) return nullptr;
    // Hidden cards match here too, unlike in VisibleSongs; the first card with the name wins.
    for (VideoThumbnail* thumbnail : own->Thumbnails())
        if (thumbnail->FileName() == fileName) return thumbnail;
    return nullptr;
}
