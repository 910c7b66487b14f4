/*
 * Shows one of two canvases and keeps the thumbnail row in step with it. Trigger buttons call
 * Switch, which flips the state and leaves the work to SetActive; the cards visible before the
 * search are remembered there and shown again afterwards.
 */
#include "songs/MenuSwitch.h"

#include "engine/core/FindObjects.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Canvas.h"
#include "songs/SongCard.h"
#include "songs/ThumbnailFactory.h"

void MenuSwitch::OnCreate() {
    thumbnailFactory = FindObjectOfType<ThumbnailFactory>(IncludeInactive::Yes);
    if (!songMenuCanvas || !searchMenuCanvas) {
        Log::Error("{0} member variable is null.", !searchMenuCanvas ? "searchMenuCanvas" : "songMenuCanvas");
        return;
    }
    // The record of visible cards is still empty at this first call, so it hides the cards that
    // exist by now.
    SetActive();
    wired = true;
    for (const auto& trigger : triggerButtons)
        if (Button* button = trigger.Get()) button->onClick.Add(this, &MenuSwitch::Switch);
}

void MenuSwitch::OnDestroy() {
    // Creation that stopped at a missing canvas added no listeners.
    if (!wired) return;
    for (const auto& trigger : triggerButtons)
        if (Button* button = trigger.Get()) button->onClick.Remove(this, &MenuSwitch::Switch);
}

void MenuSwitch::Switch() {
    isActivateSongMenu = !isActivateSongMenu;
    SetActive();
}

void MenuSwitch::SetActive() {
    Canvas* songMenu = songMenuCanvas.Get();
    Canvas* searchMenu = searchMenuCanvas.Get();
    if (!songMenu || !searchMenu) return;
    songMenu->SetEnabled(isActivateSongMenu);
    searchMenu->SetEnabled(!isActivateSongMenu);
    searchMenu->Object().SetActive(!isActivateSongMenu);
    ThumbnailFactory* factory = thumbnailFactory.Get();
    if (!factory) return;
    if (isActivateSongMenu) {
        factory->SetActiveAllThumbnails(false);
        for (SongCard* card : prevActivatedThumbnails) factory->SetShown(*card, true);
    } else {
        // The visible cards are noted before the row is hidden; after that IsShown could no longer
        // tell them apart.
        prevActivatedThumbnails.clear();
        for (SongCard* card : factory->Cards())
            if (factory->IsShown(*card)) prevActivatedThumbnails.push_back(card);
        factory->SetActiveAllThumbnails(false);
    }
}
