/*
 * Turns the songs table into card records and drives the recycling row that displays them. Once
 * OnCreate has wired the row's callbacks and InitializeThumbnails has made the cards, the display
 * methods only change two lists: `order`, which holds creation indices in row order, and `shown`,
 * which is indexed by creation index. Such a change ends in RowChanged, which marks the cached
 * `row` stale and schedules a layout. Shown() rebuilds that cache when next asked, and the row
 * reads it back through countOf and bindItem.
 */
#include "songs/ThumbnailFactory.h"

#include "bundles/AssetbundleManager.h"
#include "common/OfflineMode.h"

#include "engine/core/FindObjects.h"
#include "engine/core/Log.h"
#include "engine/widgets/RectTransform.h"
#include "engine/widgets/RecyclingRow.h"
#include "engine/widgets/ScrollView.h"
#include "masterdata/AssetBundleManagerInitializer.h"
#include "masterdata/MasterDataLoader.h"
#include "masterdata/MasterTableSongs.h"
#include "songs/AtlasLoader.h"
#include "songs/EmbededChecker.h"
#include "songs/FavoriteStates.h"
#include "songs/SongCard.h"
#include "songs/VideoSetter.h"
#include "songs/VideoThumbnail.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>

ThumbnailFactory::ThumbnailFactory() = default;
ThumbnailFactory::~ThumbnailFactory() = default;

void ThumbnailFactory::OnCreate() {
    current = this;
    owned.clear();
    cards.clear();
    order.clear();
    shown.clear();
    newestFirst.clear();
    // On a first creation `layout` is not looked up yet, so this only marks the cached row stale.
    RowChanged();
    SceneObject* parent = thumbnailParent.Get();
    if (!parent) return;
    if (SceneObject* above = parent->Parent()) scrollView = above->GetComponentInParent<ScrollView>();
    // Placeholders left in the scene go; only the row's own displays live here.
    for (const auto& placeholder : parent->Children()) SceneObject::Destroy(placeholder.get());
    layout = parent->GetComponent<RecyclingRow>();
    if (RecyclingRow* row = layout.Get()) {
        // The callbacks hold a weak reference: a row that outlives the factory counts zero items
        // instead of calling into a destroyed object.
        WeakRef<ThumbnailFactory> self = this;
        row->itemTemplate = thumbnailTemplate;
        row->countOf = [self] { return self ? self->Shown().size() : 0; };
        row->bindItem = [self](SceneObject& object, std::size_t index) {
            if (self) self->Bind(object, index);
        };
        row->releaseItem = [self](SceneObject& object) {
            if (self) self->Release(object);
        };
    } else {
        Log::Error("The thumbnails' container has no RecyclingRow: no card can be shown.");
    }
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
    const MasterTableSongs::Dictionary* songs = MasterTableSongs::GetDic();
    player = FindObjectOfType<VideoSetter>(IncludeInactive::Yes);
    checker = FindObjectOfType<EmbededChecker>(IncludeInactive::Yes);
    atlasLoader = FindObjectOfType<AtlasLoader>(IncludeInactive::Yes);
    const SpriteAtlas* atlas = atlasLoader ? atlasLoader->Atlas() : nullptr;
    if (thumbnailParent && songs && thumbnailTemplate) {
        // `withVideo`, `fileNames` and `stored` run in parallel: index i means the same song in
        // all three.
        std::vector<const MasterInfoSongs*> withVideo;
        std::vector<std::string> fileNames;
        for (const auto& [songsMid, song] : *songs) {
            if (!song.FileName || song.FileName->empty()) continue;
            withVideo.push_back(&song);
            fileNames.emplace_back(*song.FileName);
        }
        // The store looked at once for every song, not once per card.
        const std::vector<bool> stored = AssetbundleManager::AreCached(fileNames);
        for (std::size_t i = 0; i < withVideo.size(); ++i) {
            // Without the network only a stored song can play: the others get no card.
            if (OfflineMode::active && !stored[i]) continue;
            // owned.size() is read before the new element goes in, so a card's index equals its
            // position in `owned` and `cards`. Skipped songs leave no gap: if the second of three
            // songs is skipped, the third gets index 1. `order` and `shown` rely on this.
            auto& card = *owned.emplace_back(std::make_unique<SongCard>(*this, *withVideo[i], owned.size()));
            card.Initialize(stored[i]);
            cards.push_back(&card);
            if (atlas && !atlas->GetSprite(fileNames[i])) Log::Warning("Can't get sprite {0} from atlas.", fileNames[i]);
        }
    }
    // The order starts as the creation order with every card hidden: three cards give 0, 1, 2 and
    // three zeros.
    order.resize(cards.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    shown.assign(cards.size(), 0);
    RowChanged();
    if (RecyclingRow* own = layout.Get()) own->MakeObjects();
    newestFirst = cards;
    std::stable_sort(newestFirst.begin(), newestFirst.end(), [](const SongCard* a, const SongCard* b) {
        return a->SongInfo().ReleaseDate > b->SongInfo().ReleaseDate;
    });
    // The server's list may come after the cards (it always does after a restart).
    FavoriteStates::OnStatesReplaced.Add(this, &ThumbnailFactory::FollowFavoriteStates);
    // Raised last, so that subscribers find the cards, their order and `newestFirst` complete and
    // can show cards at once.
    OnLoaded.Raise();
}

SongCard* ThumbnailFactory::CardOf(std::string_view fileName) const {
    for (SongCard* card : cards)
        if (card->SongInfo().FileName == fileName) return card;
    return nullptr;
}

// There is no range check: the card must be one of this factory's own, made by
// InitializeThumbnails.
bool ThumbnailFactory::IsShown(const SongCard& card) const { return shown[card.CreationIndex()] != 0; }

// With order 2, 0, 1 and only card 1 hidden, the row becomes cards 2 and 0. The returned reference
// is to the cache itself, so its contents change at the first call after a RowChanged; don't keep
// iterators across a change.
const std::vector<SongCard*>& ThumbnailFactory::Shown() {
    if (!rowStale) return row;
    row.clear();
    for (std::size_t index : order)
        if (shown[index]) row.push_back(cards[index]);
    rowStale = false;
    return row;
}

void ThumbnailFactory::RowChanged() {
    rowStale = true;
    RecyclingRow* own = layout.Get();
    if (!own) return;
    own->Rebind();
    // Bound by the frame's end whatever changed the row late in it, so the tree is whole between frames.
    if (!layoutPending && IsActiveAndEnabled()) {
        // Set before the task starts, so that many changes in one frame share a single layout.
        layoutPending = true;
        StartTask(ApplyLayoutAtEndOfFrame());
    }
}

Task ThumbnailFactory::ApplyLayoutAtEndOfFrame() {
    co_await EndOfFrame();
    // Cleared before the layout, so that a change made while it runs can schedule another one.
    layoutPending = false;
    if (RecyclingRow* own = layout.Get()) own->ApplyLayout();
}

void ThumbnailFactory::FollowFavoriteStates() {
    // Without a store every card is shown as not a favourite.
    FavoriteStates* store = FavoriteStates::instance;
    for (SongCard* card : cards) card->ShowFavorite(store && store->GetState(card->SongInfo().SongsMid));
}

void ThumbnailFactory::SetActiveAllThumbnails(bool isActive) {
    if (!isActive) {
        // Only the flags are cleared; `order` stays, so a card shown later by SetShown returns to
        // its old place.
        std::fill(shown.begin(), shown.end(), 0);
        RowChanged();
        return;
    }
    ShowInOrder(newestFirst);
}

// As if each card were shown and moved to the end in turn, in one pass over the order.
void ThumbnailFactory::ShowInOrder(std::span<SongCard* const> sequence) {
    // An empty sequence changes nothing and hides nothing.
    if (sequence.empty()) return;
    // A card named twice ends where its last mention puts it.
    std::vector<std::size_t> lastMention(cards.size(), RecyclingRow::none);
    // Later mentions overwrite earlier ones, and `none` is left for cards the sequence does not
    // name. Those keep their relative order at the front. With order 0, 1, 2, 3 and the sequence
    // 2, 0, 2, the rest gives 1, 3, the first 2 is skipped, and the result is 1, 3, 0, 2.
    for (std::size_t i = 0; i < sequence.size(); ++i) lastMention[sequence[i]->CreationIndex()] = i;
    std::vector<std::size_t> reordered;
    reordered.reserve(order.size());
    for (std::size_t index : order)
        if (lastMention[index] == RecyclingRow::none) reordered.push_back(index);
    for (std::size_t i = 0; i < sequence.size(); ++i) {
        const std::size_t index = sequence[i]->CreationIndex();
        if (lastMention[index] != i) continue;
        reordered.push_back(index);
        shown[index] = 1;
    }
    order = std::move(reordered);
    RowChanged();
}

void ThumbnailFactory::SetShown(const SongCard& card, bool isShown) {
    char& flag = shown[card.CreationIndex()];
    // A flag that already has this value costs no rebinding or layout.
    if ((flag != 0) == isShown) return;
    flag = isShown ? 1 : 0;
    RowChanged();
}

void ThumbnailFactory::Bind(SceneObject& object, std::size_t index) {
    const std::vector<SongCard*>& now = Shown();
    // An index beyond the shown cards leaves the object as it is.
    if (index >= now.size()) return;
    SongCard* card = now[index];
    object.name = std::string(card->SongInfo().Name);
    if (auto* view = object.GetComponent<VideoThumbnail>())
        view->Bind(card, atlasLoader ? atlasLoader->Atlas() : nullptr);
}

void ThumbnailFactory::Release(SceneObject& object) {
    object.name = "Thumbnail";
    // Unbinding the card keeps BoundView from matching a display that went back to the row.
    if (auto* view = object.GetComponent<VideoThumbnail>()) view->Bind(nullptr, nullptr);
}

VideoThumbnail* ThumbnailFactory::ViewOf(const SongCard& card) {
    RecyclingRow* own = layout.Get();
    if (!own) return nullptr;
    own->ApplyLayout();  // a choice made since the last layout binds its cards first
    return BoundView(card);
}

VideoThumbnail* ThumbnailFactory::BoundView(const SongCard& card) const {
    SceneObject* parent = thumbnailParent.Get();
    if (!parent || !layout) return nullptr;
    for (const auto& child : parent->Children()) {
        // A destroyed or inactive child does not count as a display, even if its view still names
        // this card.
        if (child->IsDestroyed() || !child->IsActiveSelf()) continue;
        if (auto* view = child->GetComponent<VideoThumbnail>(); view && view->Card() == &card) return view;
    }
    return nullptr;
}

void ThumbnailFactory::Redraw(const SongCard& card) {
    // Uses the row as it stands, without the layout ViewOf forces; a card with no display has
    // nothing to redraw.
    if (VideoThumbnail* view = BoundView(card)) view->Redraw();
}

void ThumbnailFactory::ScrollIntoView(const SongCard& card) {
    RecyclingRow* own = layout.Get();
    ScrollView* view = scrollView.Get();
    if (!own || !view) return;
    const std::vector<SongCard*>& now = Shown();
    const auto at = std::find(now.begin(), now.end(), &card);
    if (at == now.end()) return;
    const float start = own->ItemStart(static_cast<std::size_t>(at - now.begin()));
    // The content moves left by the card's start, less the left padding: a start of 320 with a
    // padding of 20 gives x = -300. The vertical position is kept.
    view->SetContentPosition({own->padding.left - start, view->ContentPosition().y});
    view->StopMovement();
    // Lays out now rather than at the frame's end, so that the card has its display when this
    // returns.
    own->ApplyLayout();
}

void ThumbnailFactory::ResetFromStart() {
    ScrollView* view = scrollView.Get();
    if (view) view->inertia = false;
    if (SceneObject* parent = thumbnailParent.Get())
        if (auto* rect = parent->GetComponent<RectTransform>()) rect->anchoredPosition.x = 0;
    // Inertia stays off until the frame ends. The task holds the scroll view weakly, as it may be
    // gone by then.
    StartTask(WaitForEndOfFrameAndDoAction([view = scrollView] {
        if (ScrollView* still = view.Get()) still->inertia = true;
    }));
}

Task ThumbnailFactory::WaitForEndOfFrameAndDoAction(std::function<void()> action) {
    co_await EndOfFrame();
    if (action) action();
}

void ThumbnailFactory::Describe(nlohmann::ordered_json& out) const {
    out["thumbnails"] = cards.size();
    out["inertia"] = scrollView ? scrollView->inertia : false;
    // The row as the child would see it scrolling along, off-screen cards included.
    auto& list = out["row"] = nlohmann::ordered_json::array();
    // Walks `order` and `shown` directly because Shown() may rebuild its cache, which a const
    // method cannot do.
    for (std::size_t index : order) {
        if (!shown[index]) continue;
        const SongCard& card = *cards[index];
        list.push_back({{"name", card.SongInfo().Name}, {"songsMid", card.SongInfo().SongsMid}, {"fileName", card.FileName()},
                        {"fill", card.Fill()}, {"favorite", card.IsFavorite()}, {"new", card.IsNew()}});
    }
}
