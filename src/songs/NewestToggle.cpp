/*
 * Picks the latest songs from the whole table, both as the toggle's selection and to set the badge
 * on the cards.
 */
#include "songs/NewestToggle.h"

#include "engine/core/SceneObject.h"
#include "songs/SongCard.h"
#include "songs/ThumbnailFactory.h"

#include <algorithm>

CategoryToggle::Selection NewestToggle::Query() const {
    Selection songs = AllSongs();
    // A negative setting counts as 0; cast unclamped, -1 would become a huge count and keep every
    // song.
    KeepNewest(songs, static_cast<std::size_t>(std::max(numberOfSongs, 0)));
    return songs;
}

void NewestToggle::Initialize() {
    ShowOnSelect([this] { return Query(); });
    ThumbnailFactory* factory = ThumbFactory();
    if (!factory) return;
    const Selection newest = Query();
    for (SongCard* card : factory->Cards()) {
        // The same record, not the same name: two songs called alike are told apart.
        const bool isNew = std::any_of(newest.begin(), newest.end(),
                                       [&](const MasterInfoSongs* song) { return song->SongsMid == card->SongInfo().SongsMid; });
        card->SetNew(isNew);
    }
}
