/*
 * Turns a query for songs into the thumbnails shown in the catalogue row. A derived filter hands
 * its query to ShowOnSelect, and each time its toggle goes on the row is emptied, the query runs,
 * and the cards matching each song by name are shown in the query's order. The remaining helpers
 * build and order selections for such queries. Selections hold plain pointers to the songs, so
 * those must outlive them.
 */
#include "songs/CategoryToggle.h"

#include "engine/core/FindObjects.h"
#include "engine/core/SceneObject.h"
#include "engine/widgets/Toggle.h"
#include "masterdata/MasterTableSongs.h"
#include "songs/SongCard.h"
#include "songs/SongNames.h"
#include "songs/ThumbnailFactory.h"

#include <algorithm>

void CategoryToggle::OnCreate() {
    myToggle = Object().GetComponent<Toggle>();
    thumbFactory = FindObjectOfType<ThumbnailFactory>(IncludeInactive::Yes);
    // Initialize is virtual, so this subscription reaches the derived filter's own version.
    ThumbnailFactory::OnLoaded.Add(this, &CategoryToggle::Initialize);
}

void CategoryToggle::OnDestroy() {
    ThumbnailFactory::OnLoaded.Remove(this, &CategoryToggle::Initialize);
    if (Toggle* own = myToggle.Get(); own && listening) own->onValueChanged.Remove(this, &CategoryToggle::OnValueChanged);
}

// Needs the toggle found by OnCreate; without it the query is kept but nothing listens. A later
// call only swaps the query, since a second subscription would show every song twice.
void CategoryToggle::ShowOnSelect(std::function<Selection()> query) {
    preparedQuery = std::move(query);
    Toggle* own = myToggle.Get();
    if (listening || !own) return;
    listening = true;
    own->onValueChanged.Add(this, &CategoryToggle::OnValueChanged);
}

void CategoryToggle::OnValueChanged(bool isOn) {
    ThumbnailFactory* factory = thumbFactory.Get();
    // The row is left untouched on switching off, as the toggle that goes on next empties it
    // itself.
    if (!isOn || !factory || !preparedQuery) return;
    factory->SetActiveAllThumbnails(false);
    const Selection songs = preparedQuery();
    // The matches of every song in one pass over the cards (thousands of them, a dozen songs),
    // then shown song by song as TurnOnMatchedObject on each in turn would.
    const std::vector<std::vector<SongCard*>> matches = Matches(songs);
    for (const auto& matched : matches) {
        factory->ShowInOrder(matched);
        factory->ResetFromStart();
    }
}

void CategoryToggle::TurnOnMatchedObject(const MasterInfoSongs& songInfo) {
    ThumbnailFactory* factory = thumbFactory.Get();
    if (!factory) return;
    // Matches returns one list per song even without a match, so front() exists for this selection
    // of one.
    factory->ShowInOrder(Matches({&songInfo}).front());
    factory->ResetFromStart();
}

// The result always has one entry per song, at the song's own index, and an entry is empty when no
// card matches.
std::vector<std::vector<SongCard*>> CategoryToggle::Matches(const Selection& songs) const {
    std::vector<std::vector<SongCard*>> matches(songs.size());
    ThumbnailFactory* factory = thumbFactory.Get();
    if (!factory) return matches;
    std::vector<std::uint64_t> wanted;
    wanted.reserve(songs.size());
    // Each song's key is computed once here rather than once per card.
    for (const MasterInfoSongs* song : songs) wanted.push_back(SongNames::Key(song->Name));
    // Comparing keys rules out nearly every pair cheaply, and Same then confirms the name, since
    // different names can share a 64-bit key. A card is added for each song it matches, so two
    // songs of one name both get it.
    for (SongCard* card : factory->Cards())
        for (std::size_t i = 0; i < songs.size(); ++i)
            if (card->NameKey() == wanted[i] && SongNames::Same(card->SongInfo().Name, songs[i]->Name))
                matches[i].push_back(card);
    return matches;
}

CategoryToggle::Selection CategoryToggle::AllSongs() {
    Selection songs;
    // Without a loaded table the selection is empty. The pointers lead into the table itself.
    if (const MasterTableSongs::Dictionary* table = MasterTableSongs::GetDic())
        for (const auto& [songsMid, song] : *table) songs.push_back(&song);
    return songs;
}

void CategoryToggle::SortNewestFirst(Selection& songs) {
    std::stable_sort(songs.begin(), songs.end(),
                     [](const MasterInfoSongs* a, const MasterInfoSongs* b) { return a->ReleaseDate > b->ReleaseDate; });
}

// Gives the same result as SortNewestFirst cut to `count`, but orders places instead of songs,
// because partial_sort isn't stable. If the songs' dates rank 5, 9, 5 and count is 2, the places
// become 1, 0: the newest, then the earlier of the equal two.
void CategoryToggle::KeepNewest(Selection& songs, std::size_t count) {
    if (songs.size() <= count) {
        SortNewestFirst(songs);
        return;
    }
    // Equal dates keep their order, as the stable sort keeps it: places break the ties.
    std::vector<std::size_t> places(songs.size());
    for (std::size_t i = 0; i < places.size(); ++i) places[i] = i;
    // The early return leaves more than `count` songs here, so the middle iterator stays within
    // the range.
    std::partial_sort(places.begin(), places.begin() + static_cast<std::ptrdiff_t>(count), places.end(),
                      [&songs](std::size_t a, std::size_t b) {
                          if (songs[a]->ReleaseDate != songs[b]->ReleaseDate) return songs[a]->ReleaseDate > songs[b]->ReleaseDate;
                          return a < b;
                      });
    Selection newest;
    newest.reserve(count);
    for (std::size_t i = 0; i < count; ++i) newest.push_back(songs[places[i]]);
    songs = std::move(newest);
}
