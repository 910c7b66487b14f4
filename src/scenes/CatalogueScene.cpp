#include "scenes/CatalogueScene.h"

#include "app/UnloadLoadingImage.h"
#include "engine/core/Camera.h"
#include "engine/core/SceneObject.h"
#include "engine/media/AudioListener.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Canvas.h"
#include "engine/widgets/EventSystem.h"
#include "engine/widgets/HorizontalLayoutGroup.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/RectMask.h"
#include "engine/widgets/RectTransform.h"
#include "engine/widgets/ScrollView.h"
#include "engine/widgets/Text.h"
#include "engine/widgets/Toggle.h"
#include "songs/AtlasLoader.h"
#include "songs/EmbededChecker.h"
#include "scenes/PopupScenes.h"
#include "songs/FavoriteToggle.h"
#include "songs/PlayerCanvas.h"
#include "songs/ThumbnailFactory.h"
#include "songs/VideoThumbnail.h"
#include "songs/VisibleThumbnails.h"
#include "ui/PopupManager.h"
#include "ui/ShowKidsLock.h"

#include <string>
#include <vector>

namespace {
constexpr Color sky{0.55f, 0.8f, 1.0f, 1};
constexpr Color cardFace{1.0f, 0.98f, 0.93f, 1};
constexpr Color ink{0.2f, 0.18f, 0.3f, 1};
constexpr Color band{1.0f, 0.7f, 0.25f, 1};
constexpr Color heartPink{0.95f, 0.3f, 0.45f, 1};
constexpr Color overlayVeil{0.1f, 0.15f, 0.35f, 0.65f};
constexpr Color badgeGreen{0.27f, 0.72f, 0.35f, 1};

// Four cards and a part of the fifth fit the 1280-wide screen, so a child sees there is more.
constexpr float cardWidth = 272;
constexpr float pictureHeight = 153;  // 16:9, the atlas pictures' shape
constexpr float titleHeight = 58;
constexpr float cardSpacing = 26;
constexpr float rowPadding = 40;
constexpr float heartSize = 64;

SceneObject& Node(const std::string& name, SceneObject* parent, RectTransform*& rect) {
    SceneObject& object = SceneObject::Create(name, parent);
    rect = &object.AddComponent<RectTransform>();
    return object;
}

Text& Label(const std::string& name, SceneObject& parent, float size, TextAnchor alignment, RectTransform*& rect) {
    SceneObject& object = Node(name, &parent, rect);
    Text& text = object.AddComponent<Text>();
    text.fontSize = size;
    text.alignment = alignment;
    text.color = ink;
    text.bestFit = true;
    text.verticalOverflow = VerticalWrapMode::Truncate;
    return text;
}

void AddHeart(SceneObject& card) {
    RectTransform* rect = nullptr;
    SceneObject& heart = Node("Heart", &card, rect);
    rect->Place({1, 0}, {-8, 8}, {heartSize, heartSize});
    auto& back = heart.AddComponent<Image>();
    back.color = Color{1, 1, 1, 0.9f};
    back.cornerRadius = heartSize / 2;
    Toggle& toggle = heart.AddComponent<Toggle>();
    // The outline always shows where the heart is; the full heart is the toggle's mark.
    RectTransform* outlineRect = nullptr;
    Text& outline = Label("Outline", heart, 44, TextAnchor::MiddleCenter, outlineRect);
    outlineRect->Stretch();
    outline.text = "\u2661";
    outline.color = heartPink;
    RectTransform* markRect = nullptr;
    Text& mark = Label("Mark", heart, 44, TextAnchor::MiddleCenter, markRect);
    markRect->Stretch();
    mark.text = "\u2665";
    mark.color = heartPink;
    toggle.graphic = &mark;
}

void AddBadge(SceneObject& card, VideoThumbnail& thumbnail) {
    RectTransform* rect = nullptr;
    SceneObject& badge = Node("New", &card, rect);
    rect->Place({0, 0}, {8, 8}, {84, 40});
    auto& image = badge.AddComponent<Image>();
    image.color = badgeGreen;
    image.cornerRadius = 20;
    RectTransform* textRect = nullptr;
    Text& text = Label("Text", badge, 26, TextAnchor::MiddleCenter, textRect);
    textRect->Stretch();
    text.text = "NEW";
    text.color = Color{1, 1, 1, 1};
    badge.SetActive(false);
    thumbnail.newImage = &badge;
}

void AddOverlay(SceneObject& card, VideoThumbnail& thumbnail) {
    RectTransform* rect = nullptr;
    SceneObject& overlay = Node("DownloadProgress", &card, rect);
    rect->Stretch();
    auto& image = overlay.AddComponent<Image>();
    image.color = overlayVeil;
    image.type = ImageType::Filled;
    image.fillMethod = FillMethod::Horizontal;
    image.fillOrigin = static_cast<int>(OriginHorizontal::Right);
    image.raycastTarget = false;  // the tap goes to the card beneath
    RectTransform* arrowRect = nullptr;
    Text& arrow = Label("Arrow", overlay, 72, TextAnchor::MiddleCenter, arrowRect);
    arrowRect->Place({0.5f, 0.5f}, {0, -titleHeight / 2}, {120, 100});
    arrow.text = "\u2B07";
    arrow.color = Color{1, 1, 1, 1};
    thumbnail.downloadProgressImage = &image;
}

void AddLoadingCover(SceneObject& canvas) {
    RectTransform* rect = nullptr;
    SceneObject& cover = Node("LoadingCover", &canvas, rect);
    rect->Stretch();
    cover.AddComponent<Image>().color = sky;
    RectTransform* textRect = nullptr;
    Text& dots = Label("Dots", cover, 96, TextAnchor::MiddleCenter, textRect);
    textRect->Stretch();
    dots.text = "\u2022 \u2022 \u2022";
    dots.color = Color{1, 1, 1, 1};
    cover.AddComponent<UnloadLoadingImage>();  // hides it once the cards exist
}

SceneObject& Row(SceneObject& canvas) {
    RectTransform* viewRect = nullptr;
    SceneObject& view = Node("Scroll View", &canvas, viewRect);
    viewRect->Place({0, 0.5f}, {0, 20}, {RectTransform::referenceWidth, pictureHeight + titleHeight + 2 * rowPadding});
    viewRect->pivot = {0, 0.5f};
    auto& catcher = view.AddComponent<Image>();  // a drag between cards scrolls too
    catcher.color = Color{1, 1, 1, 0};
    view.AddComponent<RectMask>();
    ScrollView& scroll = view.AddComponent<ScrollView>();
    RectTransform* contentRect = nullptr;
    SceneObject& content = Node("Content", &view, contentRect);
    contentRect->anchorMin = {0, 0};
    contentRect->anchorMax = {0, 1};
    contentRect->pivot = {0, 0.5f};
    contentRect->sizeDelta = {0, 0};
    auto& layout = content.AddComponent<HorizontalLayoutGroup>();
    layout.padding = RectOffset{rowPadding, rowPadding, 0, 0};
    layout.spacing = cardSpacing;
    scroll.content = contentRect;
    scroll.viewport = viewRect;
    scroll.inertia = true;
    return content;
}

// The song player over the catalogue: a tap on a loaded card plays it, back returns to the row,
// and autoplay follows the cards on screen.
void AddSongPlayer(Canvas& catalogue, ThumbnailFactory& factory) {
    auto& visible = factory.Object().AddComponent<VisibleThumbnails>();
    visible.factory = &factory;
    PlayerCanvasSettings settings;
    settings.mainMenuCanvas = &catalogue;
    settings.autoplaySongs = &visible;
    BuildPlayerCanvas(nullptr, settings);
}

// The hearts' partners in this scene: the favourites filter (a big heart; its limit is the most
// favourites the store keeps) and the popups that say when that limit is reached. The store itself
// lives on the application manager and finds both when the scene has loaded.
void AddFavourites(SceneObject& canvas, ThumbnailFactory& factory) {
    constexpr int favouritesLimit = 20;
    RectTransform* rect = nullptr;
    SceneObject& filter = Node("FavoritesFilter", &canvas, rect);
    filter.SetActive(false);  // the toggle shows its state once its mark is in place
    rect->Place({0, 0}, {rowPadding, 30}, {120, 120});
    auto& back = filter.AddComponent<Image>();
    back.color = Color{1, 1, 1, 0.9f};
    back.cornerRadius = 60;
    Toggle& toggle = filter.AddComponent<Toggle>();
    RectTransform* outlineRect = nullptr;
    Text& outline = Label("Outline", filter, 84, TextAnchor::MiddleCenter, outlineRect);
    outlineRect->Stretch();
    outline.text = "\u2661";
    outline.color = heartPink;
    RectTransform* markRect = nullptr;
    Text& mark = Label("Mark", filter, 84, TextAnchor::MiddleCenter, markRect);
    markRect->Stretch();
    mark.text = "\u2665";
    mark.color = heartPink;
    toggle.graphic = &mark;  // the full heart shows the filter is on
    auto& favourites = filter.AddComponent<FavoriteToggle>();
    favourites.numberOfSongs = favouritesLimit;
    WeakRef<ThumbnailFactory> row = &factory;
    favourites.thumbnails = [row] {
        std::vector<SceneObject*> cards;
        if (const ThumbnailFactory* own = row.Get())
            for (VideoThumbnail* thumbnail : own->Thumbnails()) cards.push_back(&thumbnail->Object());
        return cards;
    };
    favourites.resetFromStart = [row] {
        if (ThumbnailFactory* own = row.Get()) own->ResetFromStart();
    };
    WeakRef<FavoriteToggle> filterRef = &favourites;
    ThumbnailFactory::OnLoaded.Add([filterRef] {
        if (FavoriteToggle* own = filterRef.Get()) own->Initialize();
    });
    filter.SetActive(true);

    RectTransform* popupsRect = nullptr;
    SceneObject& popupsObject = Node("PopupManager", &canvas, popupsRect);
    popupsRect->Stretch();
    popupsObject.SetActive(false);  // the manager copies its template when it is created
    auto& popups = popupsObject.AddComponent<PopupManager>();
    popups.okPopupTemplate = [](SceneObject* parent) -> SceneObject& { return BuildOkPopup(parent); };
    popupsObject.SetActive(true);
}

// The way out for grown-ups, behind the kid lock, in a corner away from the row.
void AddParentsButton(SceneObject& canvas) {
    RectTransform* rect = nullptr;
    SceneObject& parents = Node("ParentsButton", &canvas, rect);
    rect->Place({1, 0}, {-rowPadding, 30}, {150, 70});
    auto& face = parents.AddComponent<Image>();
    face.color = Color{1, 1, 1, 0.8f};
    face.cornerRadius = 35;
    parents.AddComponent<Button>();
    RectTransform* labelRect = nullptr;
    Text& label = Label("Label", parents, 28, TextAnchor::MiddleCenter, labelRect);
    labelRect->Stretch(8, 0, 8, 0);
    label.text = "Parents";
    parents.AddComponent<ShowKidsLock>();
}
}  // namespace

namespace CatalogueScene {

SceneObject& ThumbnailCard(SceneObject* parent) {
    RectTransform* rect = nullptr;
    SceneObject& card = Node("Thumbnail", parent, rect);
    rect->sizeDelta = {cardWidth, pictureHeight + titleHeight};
    auto& picture = card.AddComponent<Image>();  // the song's picture; a plain face until it arrives
    picture.color = cardFace;
    picture.cornerRadius = 18;
    card.AddComponent<Button>();
    auto& thumbnail = card.AddComponent<VideoThumbnail>();

    RectTransform* bandRect = nullptr;
    SceneObject& titleBand = Node("TitleBand", &card, bandRect);
    bandRect->anchorMin = {0, 1};
    bandRect->anchorMax = {1, 1};
    bandRect->pivot = {0.5f, 1};
    bandRect->sizeDelta = {0, titleHeight};
    auto& bandImage = titleBand.AddComponent<Image>();
    bandImage.color = band;
    bandImage.raycastTarget = false;
    RectTransform* titleRect = nullptr;
    Text& title = Label("Title", titleBand, 30, TextAnchor::MiddleCenter, titleRect);
    titleRect->Stretch(10, 0, 10, 0);
    thumbnail.title = &title;

    RectTransform* lengthRect = nullptr;
    Text& length = Label("Length", card, 24, TextAnchor::MiddleCenter, lengthRect);
    lengthRect->Place({1, 1}, {-8, -titleHeight - 8}, {86, 34});
    length.color = Color{1, 1, 1, 1};
    thumbnail.length = &length;

    AddBadge(card, thumbnail);
    AddHeart(card);
    AddOverlay(card, thumbnail);
    return card;
}

void Build() {
    auto& cameraObject = SceneObject::Create("Main Camera");
    cameraObject.AddComponent<Camera>().backgroundColor = sky;
    cameraObject.AddComponent<AudioListener>();
    SceneObject::Create("EventSystem").AddComponent<EventSystem>();

    auto& settings = SceneObject::Create("CatalogueSettings");
    settings.AddComponent<EmbededChecker>();
    settings.AddComponent<AtlasLoader>();

    RectTransform* canvasRect = nullptr;
    SceneObject& canvas = Node("Canvas", nullptr, canvasRect);
    canvasRect->Stretch();
    Canvas& catalogue = canvas.AddComponent<Canvas>();
    SceneObject& content = Row(canvas);
    AddLoadingCover(canvas);

    // Its settings are in place before it is created, however the builder is run.
    auto& factoryObject = SceneObject::Create("ThumbnailFactory");
    factoryObject.SetActive(false);
    auto& factory = factoryObject.AddComponent<ThumbnailFactory>();
    factory.thumbnailTemplate = [](SceneObject* parent) -> SceneObject& { return ThumbnailCard(parent); };
    factory.thumbnailParent = &content;
    factoryObject.SetActive(true);

    AddSongPlayer(catalogue, factory);
    AddFavourites(canvas, factory);
    AddParentsButton(canvas);
}

}  // namespace CatalogueScene
