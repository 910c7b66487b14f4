/*
 * Turns typed text into a new selection of the thumbnail row. The field's end-edit event and a
 * click on its child button both lead to OnSearch, which matches the text against the song table,
 * hides the row and then shows one card per name found. The listeners are added in OnStart, and
 * `listening` tells OnDestroy whether there are any to take off.
 */
#include "songs/FindContents.h"

#include "bundles/AssetbundleManager.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/InputField.h"
#include "masterdata/MasterTableSongs.h"
#include "songs/SongCard.h"
#include "songs/SongNames.h"
#include "songs/ThumbnailFactory.h"

#include <string_view>
#include <unordered_map>

void FindContents::OnCreate() {
    inputField = Object().GetComponent<InputField>();
    button = Object().GetComponentInChildren<Button>(IncludeInactive::Yes);
}

void FindContents::OnStart() {
    listening = true;
    if (InputField* field = inputField.Get()) field->onEndEdit.Add(this, &FindContents::OnSearch);
    if (Button* search = button.Get()) search->onClick.Add(this, &FindContents::OnClick);
}

void FindContents::OnEnable() {
    if (InputField* field = inputField.Get()) field->SetText("");
    if (SceneObject* none = noResult.Get()) none->SetActive(false);
}

void FindContents::OnDestroy() {
    if (!listening) return;
    if (InputField* field = inputField.Get()) field->onEndEdit.Remove(this, &FindContents::OnSearch);
    if (Button* search = button.Get()) search->onClick.Remove(this, &FindContents::OnClick);
}

void FindContents::OnClick() {
    if (InputField* field = inputField.Get()) OnSearch(field->GetText());
}

void FindContents::OnSearch(std::string input) {
    ThumbnailFactory* factory = thumbnailFactory.Get();
    const MasterTableSongs::Dictionary* songs = MasterTableSongs::GetDic();
    // Checked before anything is hidden, so a search made while the catalogue is not ready leaves
    // the row and the no-result picture as they were.
    if (!AssetbundleManager::IsReady() || !factory || !songs) return;
    // An empty text is found at position 0 of every name, so it brings back all named songs.
    const std::string wanted = SongNames::Lower(input);
    std::vector<std::string_view> found;
    for (const auto& [songsMid, song] : *songs)
        if (!song.Name.empty() && SongNames::Lower(song.Name).find(wanted) != std::string::npos) found.push_back(song.Name);
    Log::Info("Show found contents' name. Count : {0}", found.size());
    factory->SetActiveAllThumbnails(false);
    if (SceneObject* none = noResult.Get()) none->SetActive(found.empty());
    // The first card of each name, looked up once for all the names found (a short word finds
    // thousands of songs).
    std::unordered_map<std::string_view, SongCard*> firstOfName;
    // try_emplace keeps the card already stored: with cards named A, B, A the third changes
    // nothing.
    for (SongCard* card : factory->Cards()) firstOfName.try_emplace(card->SongInfo().Name, card);
    for (std::string_view name : found)
        if (const auto card = firstOfName.find(name); card != firstOfName.end()) factory->SetShown(*card->second, true);
}
