#pragma once
// Makes one card per song of the songs table, all hidden, and says so through OnLoaded. The cards
// are plain records (SongCard); the row under the scroll view (a RecyclingRow) binds a few display
// objects made from the template to the cards on screen or next to it. It owns the display rule
// every filter uses, the one a row of objects would have: the cards stand in an order, each shown
// or hidden; the row shows the shown ones in that order. A sequence is shown by showing each card
// and moving it to the end of the order in turn (hiding never reorders).

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/LifeToken.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Task.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

class EmbededChecker;
class RecyclingRow;
class ScrollView;
class SongCard;
class AtlasLoader;
class VideoSetter;
class VideoThumbnail;

class ThumbnailFactory : public Component {
public:
    // Raised once all cards exist; subscribers are dropped when the factory is destroyed.
    static inline Event<> OnLoaded;

    // Scene settings: the display object of a card (its root carries a VideoThumbnail) and the row
    // it is shown in (carrying a RecyclingRow).
    Prefab thumbnailTemplate;
    WeakRef<SceneObject> thumbnailParent;

    ThumbnailFactory();
    ~ThumbnailFactory() override;

    // Creation order: songs-table order, minus songs without a file name.
    const std::vector<SongCard*>& Cards() const { return cards; }
    // The first card of this file name, or none.
    SongCard* CardOf(std::string_view fileName) const;
    // The cards the row shows, in row order.
    const std::vector<SongCard*>& Shown();
    bool IsShown(const SongCard& card) const;
    // The display bound to this card now (it is shown, on screen or next to it), or none.
    VideoThumbnail* ViewOf(const SongCard& card);
    // Scrolls the row so that this shown card is on screen (and so has a display).
    void ScrollIntoView(const SongCard& card);
    ScrollView* GetScrollView() const { return scrollView.Get(); }
    VideoSetter* Player() const { return player.Get(); }
    EmbededChecker* Checker() const { return checker.Get(); }

    void OnCreate() override;
    void OnStart() override;
    void OnDestroy() override;
    void Describe(nlohmann::ordered_json& out) const override;

    void InitializeThumbnails();
    // True: every card, newest release date first (equal dates keep creation order). False: none.
    void SetActiveAllThumbnails(bool isActive);
    // Shows these cards in this order; the others keep their state and place.
    void ShowInOrder(std::span<SongCard* const> sequence);
    // Shows or hides one card where it stands.
    void SetShown(const SongCard& card, bool isShown);
    // Back to the start of the row without the scroll view gliding on from where it was.
    void ResetFromStart();
    Task WaitForEndOfFrameAndDoAction(std::function<void()> action);

    // A card's state changed: its display, if it has one, shows it.
    void Redraw(const SongCard& card);

private:
    // Every heart shows the favourites store's state again, without firing its listeners.
    void FollowFavoriteStates();
    void RowChanged();
    Task ApplyLayoutAtEndOfFrame();
    void Bind(SceneObject& object, std::size_t index);
    void Release(SceneObject& object);
    // The display bound to this card as the row stands, or none (a card has one at most).
    VideoThumbnail* BoundView(const SongCard& card) const;

    // The factory of the catalogue built last. A catalogue built again is created before the old
    // one goes (at the end of that frame), so only the last factory may drop the subscribers.
    static inline ThumbnailFactory* current = nullptr;

    std::vector<std::unique_ptr<SongCard>> owned;
    std::vector<SongCard*> cards;
    // Every card's place (creation indices in order) and whether it is shown.
    std::vector<std::size_t> order;
    std::vector<char> shown;
    std::vector<SongCard*> row;  // the shown cards in order, made again when they change
    bool rowStale = true;
    bool layoutPending = false;
    // The cards newest first, sorted once when they are made: "All" is chosen again and again.
    std::vector<SongCard*> newestFirst;
    WeakRef<ScrollView> scrollView;
    WeakRef<RecyclingRow> layout;
    WeakRef<VideoSetter> player;
    WeakRef<EmbededChecker> checker;
    WeakRef<AtlasLoader> atlasLoader;
};
