#include "songs/FavoriteToggle.h"

#include "engine/core/SceneObject.h"
#include "engine/widgets/Toggle.h"
#include "songs/FavoriteStates.h"
#include "songs/ThumbnailFactory.h"

#include <nlohmann/json.hpp>

// Subscribed in its creation step like the other filters, so in a scene built in one go it hears
// the thumbnails after the hashtags have set up the rule that switches the other group off.
void FavoriteToggle::OnCreate() {
    toggle = Object().GetComponent<Toggle>();
    ThumbnailFactory::OnLoaded.Add(this, &FavoriteToggle::Initialize);
}

void FavoriteToggle::OnDestroy() {
    ThumbnailFactory::OnLoaded.Remove(this, &FavoriteToggle::Initialize);
    FavoriteStates::OnStatesReplaced.Remove(this, &FavoriteToggle::OnStatesReplaced);
    if (Toggle* own = toggle.Get(); own && initialized) own->onValueChanged.Remove(this, &FavoriteToggle::OnValueChanged);
}

void FavoriteToggle::Initialize() {
    Toggle* own = toggle.Get();
    if (initialized || !own) return;
    initialized = true;
    own->onValueChanged.Add(this, &FavoriteToggle::OnValueChanged);
    // After the factory, which subscribed when it made the cards: the hearts are set by then.
    FavoriteStates::OnStatesReplaced.Add(this, &FavoriteToggle::OnStatesReplaced);
}

void FavoriteToggle::OnStatesReplaced() {
    if (Toggle* own = toggle.Get(); own && own->IsOn()) ShowFavorites();
}

std::vector<std::size_t> FavoriteToggle::Favorites() const {
    std::vector<std::size_t> shown;
    if (!hearts) return shown;
    const std::vector<bool> on = hearts();
    for (std::size_t card = 0; card < on.size() && static_cast<int>(shown.size()) < numberOfSongs; ++card)
        if (on[card]) shown.push_back(card);
    return shown;
}

void FavoriteToggle::OnValueChanged(bool isOn) {
    // Turning off shows nothing: the toggle turned on instead shows its own set.
    if (isOn)
        ShowFavorites();
    else
        ShowEmptyHint(false);
}

void FavoriteToggle::ShowEmptyHint(bool shown) {
    if (SceneObject* hint = emptyHint.Get()) hint->SetActive(shown);
}

void FavoriteToggle::ShowFavorites() {
    if (!hearts || !showOnly) return;
    const std::vector<std::size_t> favorites = Favorites();
    showOnly(favorites);
    ShowEmptyHint(favorites.empty());
    if (resetFromStart) resetFromStart();
}

void FavoriteToggle::Describe(nlohmann::ordered_json& out) const { out["numberOfSongs"] = numberOfSongs; }
