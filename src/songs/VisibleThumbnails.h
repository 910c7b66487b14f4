#pragma once
// The catalogue's side of autoplay: the thumbnails on screen now, in row order, and a download of
// one of them exactly as its own card would start it (permission, queue, shrinking overlay). Lives
// beside the thumbnail factory it reads.

#include "engine/core/Component.h"
#include "engine/core/LifeToken.h"
#include "songs/AutoplaySongs.h"

class ThumbnailFactory;

class VisibleThumbnails : public Component, public AutoplaySongs {
public:
    WeakRef<ThumbnailFactory> factory;  // scene setting

    std::vector<AutoplaySong> VisibleSongs() const override;
    void Download(const std::string& fileName) override;
};
