#pragma once
// The favourites filter: while its toggle is on the row shows the thumbnails whose heart is on, in
// creation order, at most `numberOfSongs` of them. It reads the hearts as they are on screen when it
// is selected, so a heart changed a moment ago counts at once. `numberOfSongs` is also the most
// favourites the server's set may hold (the store's limit).

#include "engine/core/Component.h"
#include "engine/core/LifeToken.h"

#include <functional>
#include <vector>

class SceneObject;
class Toggle;

class FavoriteToggle : public Component {
public:
    static constexpr int defaultNumberOfSongs = 12;
    int numberOfSongs = defaultNumberOfSongs;  // scene setting

    // What the filter works on, handed over by the catalogue when its cards exist: whether each
    // card's heart is on, in creation order; the row made to show only these cards (creation
    // places), in this order; and the scroll back to the start of the row.
    std::function<std::vector<bool>()> hearts;
    std::function<void(const std::vector<std::size_t>&)> showOnly;
    std::function<void()> resetFromStart;
    // Scene setting: shown exactly while the filter is lit over an empty row (how to add one).
    WeakRef<SceneObject> emptyHint;

    int NumberOfSongs() const { return numberOfSongs; }

    void OnCreate() override;
    void OnDestroy() override;
    void Describe(nlohmann::ordered_json& out) const override;

    // Once, when the thumbnails are built (ThumbnailFactory::OnLoaded): from then on turning the
    // toggle on shows the favourites.
    void Initialize();
    // The cards the filter shows now (creation places), in creation order.
    std::vector<std::size_t> Favorites() const;

private:
    void OnValueChanged(bool isOn);
    // The hearts changed all at once: a lit filter shows the new favourites.
    void OnStatesReplaced();
    void ShowFavorites();
    void ShowEmptyHint(bool shown);

    WeakRef<Toggle> toggle;
    bool initialized = false;
};
