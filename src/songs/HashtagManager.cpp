/*
 * Groups the song cards by category and lets the hashtag toggles decide which of them the row
 * shows. When the thumbnails are loaded, LoadAndInstantiateHashtags rebuilds the card lists, the
 * hashtag texts and the toggles, then raises OnLoaded for those who need the finished toggles.
 * From then on a changed toggle first refills the row and then lets SwitchToggles settle how "All"
 * and the categories stand to each other.
 */
#include "songs/HashtagManager.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/widgets/Toggle.h"
#include "masterdata/MasterTableSongs.h"
#include "songs/SongCard.h"
#include "songs/ThumbnailFactory.h"

#include <nlohmann/json.hpp>

#include <algorithm>

void HashtagManager::OnCreate() { ThumbnailFactory::OnLoaded.Add(this, &HashtagManager::LoadAndInstantiateHashtags); }

// Its listeners leave by themselves: a catalogue built again subscribes before this one goes.
void HashtagManager::OnDestroy() { ThumbnailFactory::OnLoaded.Remove(this, &HashtagManager::LoadAndInstantiateHashtags); }

// Null both for a hashtag that was not wired and for one whose toggle is gone.
Toggle* HashtagManager::ToggleOf(const std::string& hashtag) const {
    for (const auto& [text, toggle] : togglesPerHashtag)
        if (text == hashtag) return toggle.Get();
    return nullptr;
}

// The order matters: the toggles are wired from the hashtag texts, and switching "All" on at the
// end of that step can already read the card lists. OnLoaded comes last, when the toggles can be
// used.
void HashtagManager::LoadAndInstantiateHashtags() {
    InitializeThumbnailsPerHashtag();
    InitializeHashtags();
    InitializeTogglesPerHashtag();
    OnLoaded.Raise();
}

void HashtagManager::InitializeThumbnailsPerHashtag() {
    // Starts over at each load, so no card of an earlier row stays in the lists; "All" is the
    // front entry from here on.
    thumbnailsPerHashtag.assign(1, {hashtagAll, {}});
    ThumbnailFactory* factory = thumbnailFactory.Get();
    if (!factory) return;
    for (SongCard* card : factory->Cards()) {
        thumbnailsPerHashtag.front().second.push_back(card);
        const std::string category(card->SongInfo().Category);
        // The search skips the front entry, which takes every card whatever its category.
        auto entry = std::find_if(thumbnailsPerHashtag.begin() + 1, thumbnailsPerHashtag.end(),
                                  [&](const auto& e) { return e.first == category; });
        // The insertion may move the vector's storage, so the iterator it returns replaces the old
        // one.
        if (entry == thumbnailsPerHashtag.end()) entry = thumbnailsPerHashtag.insert(entry, {category, {}});
        entry->second.push_back(card);
    }
}

// Every song counts, also one without a thumbnail: its hashtag exists, with an empty row.
void HashtagManager::InitializeHashtags() {
    // "All" has to be at index 0: the wiring recognises its toggle by that place.
    hashtags.assign(1, hashtagAll);
    if (const MasterTableSongs::Dictionary* songs = MasterTableSongs::GetDic())
        for (const auto& [songsMid, song] : *songs) {
            const std::string category(song.Category);
            if (std::find(hashtags.begin(), hashtags.end(), category) == hashtags.end()) hashtags.push_back(category);
        }
}

// Names are compared whole: a hashtag may hold "/" or trailing spaces, which a path lookup would not.
SceneObject* HashtagManager::HashtagObject(const std::string& hashtag) const {
    SceneObject* parent = activatedTransform.Get();
    if (!parent) return nullptr;
    for (const auto& child : parent->Children())
        if (child->name == hashtag && !child->IsDestroyed()) return child.get();
    return nullptr;
}

void HashtagManager::InitializeTogglesPerHashtag() {
    togglesPerHashtag.clear();
    togglesExceptAll.clear();
    allToggle = nullptr;
    for (std::size_t i = 0; i < hashtags.size(); ++i) {
        const std::string& hashtag = hashtags[i];
        SceneObject* object = HashtagObject(hashtag);
        // A hashtag without its scene object ends the wiring here: the hashtags after it get no
        // listener and no toggle is preselected.
        if (!object) {
            Log::Error("Can't find object matched with hashtag {0}", hashtag);
            return;
        }
        Toggle* toggle = object->GetComponent<Toggle>();
        if (!toggle) continue;
        if (ToggleOf(hashtag)) continue;  // first recording wins
        togglesPerHashtag.emplace_back(hashtag, toggle);
        // The text is captured as a copy, because `hashtag` refers into a vector that the next
        // load refills.
        toggle->onValueChanged.Add([this, hashtag](bool selected) {
            ShowThumbnailObjectsInThisHashTag(hashtag, selected);
            SwitchToggles();
        });
        if (i == 0) allToggle = toggle;
    }
    for (const auto& [text, toggle] : togglesPerHashtag)
        if (toggle.Get() != allToggle.Get()) togglesExceptAll.push_back(toggle);
    if (Toggle* all = allToggle.Get()) all->SetIsOn(true);
    // The cards are also shown directly, so the first view does not depend on the toggle reporting
    // a change.
    if (ThumbnailFactory* factory = thumbnailFactory.Get()) factory->SetActiveAllThumbnails(true);
}

void HashtagManager::ShowThumbnailObjectsInThisHashTag(const std::string& hashTag, bool selected) {
    ThumbnailFactory* factory = thumbnailFactory.Get();
    if (!factory) return;
    if (hashTag == hashtagAll) {
        if (selected)
            for (const auto& toggle : togglesExceptAll)
                if (Toggle* other = toggle.Get()) other->SetIsOn(false);
        factory->SetActiveAllThumbnails(selected);
    } else {
        // "All" goes off before the row is filled: what its own listener hides is then shown again
        // by the steps below.
        if (selected)
            if (Toggle* all = allToggle.Get()) all->SetIsOn(false);
        std::vector<SongCard*> shown;
        for (const auto& [text, list] : thumbnailsPerHashtag) {
            const Toggle* toggle = ToggleOf(text);
            if (toggle && toggle->IsOn()) shown.insert(shown.end(), list.begin(), list.end());
        }
        // The lists arrive one category after another, so they are merged by date: releases 3 and
        // 1 of one category and 2 of another become 3, 2, 1. Equal dates keep the order they were
        // collected in.
        std::stable_sort(shown.begin(), shown.end(), [](const SongCard* a, const SongCard* b) {
            return a->SongInfo().ReleaseDate > b->SongInfo().ReleaseDate;
        });
        factory->SetActiveAllThumbnails(false);
        factory->ShowInOrder(shown);
    }
    factory->ResetFromStart();
}

void HashtagManager::SwitchToggles() {
    Toggle* all = allToggle.Get();
    if (all && all->IsOn()) {
        for (const auto& toggle : togglesExceptAll)
            if (Toggle* other = toggle.Get()) other->SetIsOn(false);
        return;
    }
    const auto on = std::count_if(togglesPerHashtag.begin(), togglesPerHashtag.end(),
                                  [](const auto& entry) { return entry.second && entry.second->IsOn(); });
    // Reached with "All" off, so `on` counts categories alone. With "All" and four categories
    // there are five toggles, and the fourth category switched on meets 4 >= 5 - 1; three leave
    // the selection as it is.
    if (all && on >= static_cast<std::ptrdiff_t>(togglesPerHashtag.size()) - 1) all->SetIsOn(true);
}

void HashtagManager::Describe(nlohmann::ordered_json& out) const {
    out["hashtags"] = hashtags;
    std::vector<std::string> selected;
    for (const auto& [text, toggle] : togglesPerHashtag)
        if (toggle && toggle->IsOn()) selected.push_back(text);
    out["selected"] = selected;
}
