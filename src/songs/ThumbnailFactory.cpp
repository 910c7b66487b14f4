#include "songs/ThumbnailFactory.h"

#include "bundles/AssetbundleManager.h"
#include "common/OfflineMode.h"

#include "engine/core/FindObjects.h"
#include "engine/widgets/RectTransform.h"
#include "engine/widgets/ScrollView.h"
#include "engine/widgets/Toggle.h"
#include "masterdata/AssetBundleManagerInitializer.h"
#include "masterdata/MasterDataLoader.h"
#include "masterdata/MasterTableSongs.h"
#include "songs/EmbededChecker.h"
#include "songs/FavoriteStates.h"
#include "songs/SongNames.h"
#include "songs/VideoSetter.h"
#include "songs/VideoThumbnail.h"
#include "ui/UIEventSyncExtension.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>

void ThumbnailFactory::OnCreate() {
    current = this;
    thumbnails.clear();
    objects.clear();
    nameKeys.clear();
    newestFirst.clear();
    SceneObject* parent = thumbnailParent.Get();
    if (!parent) return;
    if (SceneObject* above = parent->Parent()) scrollView = above->GetComponentInParent<ScrollView>();
    // Placeholders left in the scene go; only copies of the template live here.
    for (const auto& placeholder : parent->Children()) SceneObject::Destroy(placeholder.get());
}

void ThumbnailFactory::OnStart() {
    // The intro opens the catalogue only once both are ready; opened earlier it stays empty.
    if (AssetBundleManagerInitializer::IsInitialized() && MasterDataLoader::IsLoaded) InitializeThumbnails();
}

void ThumbnailFactory::OnDestroy() {
    FavoriteStates::OnStatesReplaced.Remove(this, &ThumbnailFactory::FollowFavoriteStates);
    if (current != this) return;
    current = nullptr;
    OnLoaded.Clear();
}

void ThumbnailFactory::InitializeThumbnails() {
    SceneObject* parent = thumbnailParent.Get();
    const MasterTableSongs::Dictionary* songs = MasterTableSongs::GetDic();
    if (parent && songs && thumbnailTemplate) {
        VideoSetter* player = FindObjectOfType<VideoSetter>(IncludeInactive::Yes);
        EmbededChecker* checker = FindObjectOfType<EmbededChecker>(IncludeInactive::Yes);
        for (const auto& [songsMid, song] : *songs) {
            if (!song.FileName || song.FileName->empty()) continue;
            // Without the network only a stored song can play: the others get no card.
            if (OfflineMode::active && !AssetbundleManager::IsCached(std::string(*song.FileName))) continue;
            SceneObject& copy = Instantiate(thumbnailTemplate, parent);
            copy.name = std::string(song.Name);
            if (auto* thumbnail = copy.GetComponent<VideoThumbnail>()) {
                thumbnail->SetScenePartners(player, checker);
                thumbnail->Initialize(song);
                thumbnails.push_back(thumbnail);
                objects.push_back(&copy);
                nameKeys.push_back(SongNames::Key(song.Name));
            }
            copy.SetActive(false);
        }
    }
    newestFirst = thumbnails;
    std::stable_sort(newestFirst.begin(), newestFirst.end(), [](const VideoThumbnail* a, const VideoThumbnail* b) {
        return a->SongInfo().ReleaseDate > b->SongInfo().ReleaseDate;
    });
    // The server's list may come after the cards (it always does after a restart).
    FavoriteStates::OnStatesReplaced.Add(this, &ThumbnailFactory::FollowFavoriteStates);
    OnLoaded.Raise();
}

void ThumbnailFactory::FollowFavoriteStates() {
    FavoriteStates* store = FavoriteStates::instance;
    for (VideoThumbnail* thumbnail : thumbnails)
        if (Toggle* heart = thumbnail->FavoriteToggle())
            UIEventSyncExtension::SetValue(*heart, store && store->GetState(thumbnail->SongInfo().SongsMid));
}

void ThumbnailFactory::SetActiveAllThumbnails(bool isActive) {
    if (!isActive) {
        SceneObject::SetActiveEach(objects, false);
        return;
    }
    ShowInOrder(newestFirst);
}

// The same as activating each and moving it last in turn, with one reordering of the container
// (moving them one by one costs the whole row per card).
void ThumbnailFactory::ShowInOrder(std::span<VideoThumbnail* const> sequence) {
    std::vector<SceneObject*> objects;
    objects.reserve(sequence.size());
    for (VideoThumbnail* thumbnail : sequence) objects.push_back(&thumbnail->Object());
    SceneObject::SetActiveEach(objects, true);
    if (!objects.empty())
        if (SceneObject* container = objects.front()->Parent()) container->MoveChildrenToEnd(objects);
}

void ThumbnailFactory::ResetFromStart() {
    ScrollView* view = scrollView.Get();
    if (view) view->inertia = false;
    if (SceneObject* parent = thumbnailParent.Get())
        if (auto* rect = parent->GetComponent<RectTransform>()) rect->anchoredPosition.x = 0;
    StartTask(WaitForEndOfFrameAndDoAction([view = scrollView] {
        if (ScrollView* still = view.Get()) still->inertia = true;
    }));
}

Task ThumbnailFactory::WaitForEndOfFrameAndDoAction(std::function<void()> action) {
    co_await EndOfFrame();
    if (action) action();
}

void ThumbnailFactory::Describe(nlohmann::ordered_json& out) const {
    out["thumbnails"] = thumbnails.size();
    out["inertia"] = scrollView ? scrollView->inertia : false;
}
