#pragma once
// What autoplay needs of the catalogue: the songs visible right now, in the order they are shown,
// and a way to fetch one of them as a tap would. The catalogue's thumbnails implement it; tests
// use a fake. Main thread only.

#include <string>
#include <vector>

struct AutoplaySong {
    std::string fileName;  // also the song's bundle and clip name
    std::string name;      // the title shown while it plays
    bool isDownloaded = false;  // needed no download when the catalogue was built
};

class AutoplaySongs {
public:
    virtual ~AutoplaySongs() = default;
    // The visible songs, first on screen first.
    virtual std::vector<AutoplaySong> VisibleSongs() const = 0;
    // Fetches the song's bundle as the catalogue's own download does (permission, queue, overlay);
    // nothing when the song is loaded or already queued, or no longer in the catalogue.
    virtual void Download(const std::string& fileName) = 0;
};
