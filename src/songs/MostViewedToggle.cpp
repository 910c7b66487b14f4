/*
 * Sorts the category's songs by falling view count, cuts the list to the wanted length and hands
 * that query to ShowOnSelect; a negative setting counts as zero.
 */
#include "songs/MostViewedToggle.h"

#include <algorithm>

CategoryToggle::Selection MostViewedToggle::Query() const {
    Selection songs = AllSongs();
    std::stable_sort(songs.begin(), songs.end(),
                     [](const MasterInfoSongs* a, const MasterInfoSongs* b) { return a->ViewCount > b->ViewCount; });
    if (songs.size() > static_cast<std::size_t>(std::max(numberOfSongs, 0))) songs.resize(std::max(numberOfSongs, 0));
    return songs;
}

void MostViewedToggle::Initialize() {
    ShowOnSelect([this] { return Query(); });
}
