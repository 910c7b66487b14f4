#pragma once
// Builds one thumbnail per song of the songs table under a container of a scroll view, all hidden,
// and says so through OnLoaded. It owns the display rule every filter uses: a thumbnail is visible
// exactly when its object is active, and a sequence is shown by activating each one and moving it
// to the end of the container in order (hiding never reorders).

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/LifeToken.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Task.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

class ScrollView;
class VideoThumbnail;

class ThumbnailFactory : public Component {
public:
    // Raised once all thumbnails exist; subscribers are dropped when the factory is destroyed.
    static inline Event<> OnLoaded;

    // Scene settings: the copy made per song (its root carries a VideoThumbnail) and the container.
    Prefab thumbnailTemplate;
    WeakRef<SceneObject> thumbnailParent;

    // Creation order: songs-table order, minus songs without a file name.
    const std::vector<VideoThumbnail*>& Thumbnails() const { return thumbnails; }
    // SongNames::Key of each thumbnail's song name, in the same order.
    const std::vector<std::uint64_t>& NameKeys() const { return nameKeys; }
    ScrollView* GetScrollView() const { return scrollView.Get(); }

    void OnCreate() override;
    void OnStart() override;
    void OnDestroy() override;
    void Describe(nlohmann::ordered_json& out) const override;

    void InitializeThumbnails();
    // True: every thumbnail, newest release date first (equal dates keep creation order). False:
    // none.
    void SetActiveAllThumbnails(bool isActive);
    // Shows these thumbnails in this order; the others keep their state and place.
    static void ShowInOrder(std::span<VideoThumbnail* const> sequence);
    // Back to the start of the row without the scroll view gliding on from where it was.
    void ResetFromStart();
    Task WaitForEndOfFrameAndDoAction(std::function<void()> action);

private:
    // Every heart shows the favourites store's state again, without firing its listeners.
    void FollowFavoriteStates();

    // The factory of the catalogue built last. A catalogue built again is created before the old
    // one goes (at the end of that frame), so only the last factory may drop the subscribers.
    static inline ThumbnailFactory* current = nullptr;

    std::vector<VideoThumbnail*> thumbnails;
    std::vector<SceneObject*> objects;  // the thumbnails' objects, in the same order
    std::vector<std::uint64_t> nameKeys;
    // The thumbnails newest first, sorted once when they are made: "All" is chosen again and again.
    std::vector<VideoThumbnail*> newestFirst;
    WeakRef<ScrollView> scrollView;
};
