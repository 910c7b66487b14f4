#include "songs/CategoryToggle.h"

#include "engine/core/FindObjects.h"
#include "engine/core/SceneObject.h"
#include "engine/widgets/Toggle.h"
#include "masterdata/MasterTableSongs.h"
#include "songs/SongNames.h"
#include "songs/ThumbnailFactory.h"
#include "songs/VideoThumbnail.h"

#include <algorithm>

void CategoryToggle::OnCreate() {
    myToggle = Object().GetComponent<Toggle>();
    thumbFactory = FindObjectOfType<ThumbnailFactory>(IncludeInactive::Yes);
    ThumbnailFactory::OnLoaded.Add(this, &CategoryToggle::Initialize);
}

void CategoryToggle::OnDestroy() {
    ThumbnailFactory::OnLoaded.Remove(this, &CategoryToggle::Initialize);
    if (Toggle* own = myToggle.Get(); own && listening) own->onValueChanged.Remove(this, &CategoryToggle::OnValueChanged);
}

void CategoryToggle::ShowOnSelect(std::function<Selection()> query) {
    preparedQuery = std::move(query);
    Toggle* own = myToggle.Get();
    if (listening || !own) return;
    listening = true;
    own->onValueChanged.Add(this, &CategoryToggle::OnValueChanged);
}

void CategoryToggle::OnValueChanged(bool isOn) {
    ThumbnailFactory* factory = thumbFactory.Get();
    if (!isOn || !factory || !preparedQuery) return;
    factory->SetActiveAllThumbnails(false);
    for (const MasterInfoSongs* song : preparedQuery()) TurnOnMatchedObject(*song);
}

void CategoryToggle::TurnOnMatchedObject(const MasterInfoSongs& songInfo) {
    ThumbnailFactory* factory = thumbFactory.Get();
    if (!factory) return;
    std::vector<VideoThumbnail*> matched;
    for (VideoThumbnail* thumbnail : factory->Thumbnails())
        if (SongNames::Same(thumbnail->SongInfo().Name, songInfo.Name)) matched.push_back(thumbnail);
    ThumbnailFactory::ShowInOrder(matched);
    factory->ResetFromStart();
}

CategoryToggle::Selection CategoryToggle::AllSongs() {
    Selection songs;
    if (const MasterTableSongs::Dictionary* table = MasterTableSongs::GetDic())
        for (const auto& [songsMid, song] : *table) songs.push_back(&song);
    return songs;
}

void CategoryToggle::SortNewestFirst(Selection& songs) {
    std::stable_sort(songs.begin(), songs.end(),
                     [](const MasterInfoSongs* a, const MasterInfoSongs* b) { return a->ReleaseDate > b->ReleaseDate; });
}
