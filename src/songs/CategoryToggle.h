#pragma once
// The base of the catalogue's filter toggles: each shows a fixed selection of songs while its toggle
// is on. Turning it off does nothing by itself: the toggle turned on instead shows its own set.

#include "engine/core/Component.h"
#include "engine/core/LifeToken.h"
#include "masterdata/MasterInfoSongs.h"

#include <functional>
#include <vector>

class ThumbnailFactory;
class Toggle;
class SongCard;

class CategoryToggle : public Component {
public:
    using Selection = std::vector<const MasterInfoSongs*>;

    Toggle* MyToggle() const { return myToggle.Get(); }
    ThumbnailFactory* ThumbFactory() const { return thumbFactory.Get(); }

    void OnCreate() override;
    void OnDestroy() override;

    // Once, when the thumbnails are built.
    virtual void Initialize() = 0;
    // Shows at the end of the row every thumbnail whose song name matches this one, ignoring case.
    void TurnOnMatchedObject(const MasterInfoSongs& songInfo);

protected:
    // From now on turning the toggle on hides the row and shows this query's songs in its order.
    void ShowOnSelect(std::function<Selection()> query);
    // Every song of the table, in table order.
    static Selection AllSongs();
    static void SortNewestFirst(Selection& songs);
    // The first `count` of SortNewestFirst, without sorting the rest.
    static void KeepNewest(Selection& songs, std::size_t count);

private:
    void OnValueChanged(bool isOn);
    // For each song, the thumbnails whose song name matches its name, ignoring case, in the factory's order.
    std::vector<std::vector<SongCard*>> Matches(const Selection& songs) const;

    WeakRef<Toggle> myToggle;
    WeakRef<ThumbnailFactory> thumbFactory;
    std::function<Selection()> preparedQuery;
    bool listening = false;
};
