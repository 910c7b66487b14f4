#include "scenes/CatalogueScene.h"

#include "app/OfflineStart.h"
#include "bundles/Resources.h"
#include "common/CommonExtension.h"
#include "common/OfflineMode.h"
#include "engine/core/Camera.h"
#include "engine/core/SceneObject.h"
#include "engine/media/AudioListener.h"
#include "engine/media/AudioSource.h"
#include "engine/media/GeneratedSounds.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Canvas.h"
#include "engine/widgets/EventSystem.h"
#include "engine/widgets/HorizontalLayoutGroup.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/RectMask.h"
#include "engine/widgets/RectTransform.h"
#include "engine/widgets/RecyclingRow.h"
#include "engine/widgets/ScrollView.h"
#include "engine/widgets/Text.h"
#include "engine/widgets/Toggle.h"
#include "engine/widgets/ToggleGroup.h"
#include "masterdata/MasterTableSongs.h"
#include "scenes/PopupScenes.h"
#include "scenes/SceneNodes.h"
#include "scenes/StoragePageLayout.h"
#include "scenes/TimerLayout.h"
#include "songs/AtlasLoader.h"
#include "songs/CatalogueTexts.h"
#include "songs/CustomizeToggle.h"
#include "songs/EmbededChecker.h"
#include "songs/FavoriteToggle.h"
#include "songs/FindContents.h"
#include "songs/HashtagManager.h"
#include "songs/HashtagStrip.h"
#include "songs/HashtagSwitch.h"
#include "songs/MenuSwitch.h"
#include "songs/MostViewedToggle.h"
#include "songs/NewestToggle.h"
#include "songs/PlayerCanvas.h"
#include "songs/SongCard.h"
#include "songs/StoragePage.h"
#include "songs/SwitchToggles.h"
#include "songs/ThumbnailFactory.h"
#include "songs/UnloadLoadingImage.h"
#include "songs/VideoThumbnail.h"
#include "songs/VisibleThumbnails.h"
#include "songs/WatchingTimer.h"
#include "ui/AddThisAudioToAllToggles.h"
#include "ui/BackButtonKeyBinding.h"
#include "ui/PopupManager.h"
#include "ui/ShowKidsLock.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {
using SceneNodes::Face;
using SceneNodes::ink;
using SceneNodes::Label;
using SceneNodes::Node;
constexpr Color sky{0.55f, 0.8f, 1.0f, 1};
constexpr Color cardFace = SceneNodes::cream;
constexpr Color band = SceneNodes::orange;
constexpr Color heartPink{0.95f, 0.3f, 0.45f, 1};
constexpr Color overlayVeil{0.1f, 0.15f, 0.35f, 0.65f};
constexpr Color badgeGreen = SceneNodes::green;

// Four cards and a part of the fifth fit the 1280-wide screen, so a child sees there is more.
constexpr float cardWidth = 272;
constexpr float pictureHeight = 153;  // 16:9, the atlas pictures' shape
constexpr float titleHeight = 58;
constexpr float cardSpacing = 26;
constexpr float rowPadding = 40;
constexpr float heartSize = 64;

void AddHeart(SceneObject& card) {
    RectTransform* rect = nullptr;
    SceneObject& heart = Node("Heart", &card, rect);
    rect->Place({1, 0}, {-8, 8}, {heartSize, heartSize});
    Face(heart, Color{1, 1, 1, 0.9f}, heartSize / 2);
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
    rect->Place({0, 0}, {8, 8}, {100, 40});
    Face(badge, badgeGreen, 20);
    RectTransform* textRect = nullptr;
    Text& text = Label("Text", badge, 26, TextAnchor::MiddleCenter, textRect);
    textRect->Stretch();
    text.text = CatalogueTexts::Text(CatalogueTexts::NewBadge);
    text.color = Color{1, 1, 1, 1};
    badge.SetActive(false);
    thumbnail.newImage = &badge;
}

void AddOverlay(SceneObject& card, VideoThumbnail& thumbnail) {
    RectTransform* rect = nullptr;
    SceneObject& overlay = Node("DownloadProgress", &card, rect);
    rect->Stretch(0, 0, 0, titleHeight);  // the picture only: the title stays readable
    auto& image = overlay.AddComponent<Image>();
    image.color = overlayVeil;
    image.type = ImageType::Filled;
    image.fillMethod = FillMethod::Horizontal;
    image.fillOrigin = static_cast<int>(OriginHorizontal::Right);
    image.raycastTarget = false;  // the tap goes to the card beneath
    RectTransform* arrowRect = nullptr;
    Text& arrow = Label("Arrow", overlay, 72, TextAnchor::MiddleCenter, arrowRect);
    arrowRect->Place({0.5f, 0.5f}, {0, 0}, {120, 100});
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
    SceneNodes::ScrollArea row = SceneNodes::ScrollingWindow("Scroll View", canvas, "Content", SceneNodes::ScrollAxis::Horizontal);
    row.viewRect.Place({0, 0.5f}, {0, 20}, {RectTransform::referenceWidth, pictureHeight + titleHeight + 2 * rowPadding});
    row.viewRect.pivot = {0, 0.5f};
    row.scroll.keyStep = cardWidth + cardSpacing;  // an arrow key moves the row by one card
    row.scroll.wheelStep = cardWidth + cardSpacing;
    // Only the cards on screen or next to it have objects, however many songs there are.
    auto& layout = row.content.AddComponent<RecyclingRow>();
    layout.padding = RectOffset{rowPadding, rowPadding, 0, 0};
    layout.spacing = cardSpacing;
    layout.itemSize = {cardWidth, pictureHeight + titleHeight};
    return row.content;
}

// The song player over the catalogue: a tap on a loaded card plays it, back returns to the row,
// and autoplay follows the cards on screen. While it plays the row is switched off altogether, so
// thousands of hidden cards cost the frame nothing.
VideoSetter* AddSongPlayer(Canvas& catalogue, ThumbnailFactory& factory, SceneObject& row) {
    auto& visible = factory.Object().AddComponent<VisibleThumbnails>();
    visible.factory = &factory;
    PlayerCanvasSettings settings;
    settings.mainMenuCanvas = &catalogue;
    settings.coveredWhilePlaying = &row;
    settings.autoplaySongs = &visible;
    // Built-in pictures: the play button says what a press does next.
    settings.playSprite = Resources::Load<Sprite>("Player/Play");
    settings.pauseSprite = Resources::Load<Sprite>("Player/Pause");
    return BuildPlayerCanvas(nullptr, settings).setter;
}

// The popups that say when the favourites filter's limit is reached (the filter is among the
// filter toggles; the store lives on the application manager and finds both once the scene loads).
void AddFavouritesPopups(SceneObject& canvas) {
    SceneNodes::Popups(canvas, [](PopupManager& popups) {
        popups.okPopupTemplate = [](SceneObject* parent) -> SceneObject& { return BuildOkPopup(parent); };
    });
}

// The grown-ups' word on their button, in the interface language: the text table's when it has
// the key, else this scene's own.
std::string ParentsLabel() {
    return CommonExtension::LocalizedOr("PARENTS_BUTTON", {"Parents", "보호자", "Parents", "Padres", "家长"});
}

// What an empty favourites filter says, in the interface language: the text table's when it has
// the key, else this scene's own.
std::string FavoritesHintText() {
    return CommonExtension::LocalizedOr("FAVORITES_EMPTY_HINT",
                                        {"Tap \u2665 on a song to keep it here", "노래의 \u2665를 누르면 여기에 모여요",
                                         "Touche \u2665 sur une chanson pour la garder ici",
                                         "Toca \u2665 en una canción para guardarla aquí", "点一下歌曲上的 \u2665，就能把它留在这里"});
}

// Over the row, while the favourites filter is lit and no heart is on: a big outlined heart and
// how to fill it. It takes no taps.
SceneObject& FavoritesHint(SceneObject& menu) {
    RectTransform* rect = nullptr;
    SceneObject& hint = Node("FavoritesHint", &menu, rect);
    rect->Place({0.5f, 0.5f}, {0, 20}, {900, 300});
    RectTransform* heartRect = nullptr;
    Text& heart = Label("Heart", hint, 190, TextAnchor::MiddleCenter, heartRect);
    heartRect->Place({0.5f, 0}, {0, 0}, {300, 210});
    heart.text = "\u2661";
    heart.color = heartPink;
    RectTransform* textRect = nullptr;
    Text& text = Label("Text", hint, 40, TextAnchor::MiddleCenter, textRect);
    textRect->Place({0.5f, 1}, {0, 0}, {900, 80});
    text.text = FavoritesHintText();
    hint.SetActive(false);
    return hint;
}

constexpr Vector2 parentsButtonSize{150, 70};

// A button for grown-ups, in the bottom corner away from the row; what it opens is behind the kid lock.
Button& ParentsButton(const std::string& name, SceneObject& canvas, float fromRight, const std::string& text) {
    SceneNodes::Pill made =
        SceneNodes::PillButton(name, canvas, Color{1, 1, 1, 0.8f}, 28, 8, {1, 1}, {-fromRight, -30}, parentsButtonSize);
    made.label.text = text;
    return made.button;
}

// The way out for grown-ups, and beside it the page of the songs stored on this device and the
// watching timer.
struct ParentsButtons {
    Button& storage;
    Button& timer;
};
ParentsButtons AddParentsButtons(SceneObject& canvas) {
    ParentsButton("ParentsButton", canvas, rowPadding, ParentsLabel()).Object().AddComponent<ShowKidsLock>();
    Button& storage = ParentsButton("StorageButton", canvas, rowPadding + parentsButtonSize.x + 20,
                                    StoragePage::LocalizedText(StoragePage::ButtonKey));
    Button& timer = ParentsButton("TimerButton", canvas, rowPadding + 2 * (parentsButtonSize.x + 20), WatchingTimer::ButtonText());
    return {storage, timer};
}

std::string RetryText() {
    return CommonExtension::LocalizedOr("OFFLINE_RETRY", {"Try the network", "다시 연결", "Réessayer", "Reintentar", "重新连接"});
}

// A run without the network says so and offers the way back to the normal start-up: a pill on the
// far side from the grown-ups' buttons.
void AddOfflineRetryButton(SceneObject& canvas) {
    if (!OfflineMode::active) return;
    SceneNodes::Pill made = SceneNodes::PillButton("OfflineRetryButton", canvas, SceneNodes::blue, 28, 12, {0, 1},
                                                   {rowPadding + 130, -30}, {260, parentsButtonSize.y});
    made.label.text = RetryText();
    made.label.color = SceneNodes::white;
    SceneNodes::WithClickSound(made.button).onClick.Add([] { OfflineStart::End(); });
}

// Every toggle of the scene (hearts, hashtags, filters, the hashtag switch, the player's) sounds
// when it changes. Made last, so it starts after the cards are built and hears their hearts; the
// catalogue's own first choice ("All") is made before and stays silent.
void AddToggleSound() {
    auto& object = SceneObject::Create("ToggleSound");
    object.SetActive(false);
    auto& source = object.AddComponent<AudioSource>();
    source.playOnAwake = false;
    source.SetClip(GeneratedSounds::Toggle());
    object.AddComponent<AddThisAudioToAllToggles>();
    object.SetActive(true);
}

// ---- Hashtags, filters and search ------------------------------------------------------------
// The menus above the row: the hashtag panel (one toggle per category text, named exactly like it,
// plus "All") opened and closed by its switch, the small images of the selected hashtags while it
// is closed, the four filter toggles drawn as pictures, and the search menu with its field.
constexpr float menuTop = 24;
constexpr float menuButton = 96;  // large enough for a small finger
constexpr Color hashtagFace{1.0f, 0.85f, 0.4f, 1};
constexpr Color filterFace{0.75f, 0.6f, 1.0f, 1};
constexpr float hashtagWidth = 170;
constexpr Color selectedMark{1.0f, 0.55f, 0.15f, 0.8f};  // a warm fill marks what is chosen

// The category texts of the loaded songs in table order, "All" first.
std::vector<std::string> HashtagTexts() {
    std::vector<std::string> texts{HashtagManager::hashtagAll};
    if (const MasterTableSongs::Dictionary* songs = MasterTableSongs::GetDic())
        for (const auto& [songsMid, song] : *songs)
            if (std::find(texts.begin(), texts.end(), song.Category) == texts.end()) texts.emplace_back(song.Category);
    return texts;
}

SceneObject& RoundToggle(const std::string& name, SceneObject& parent, Color face, const std::string& picture,
                         float size, Toggle*& toggle) {
    RectTransform* rect = nullptr;
    SceneObject& object = Node(name, &parent, rect);
    rect->sizeDelta = {size, size};
    Face(object, face, size / 2);
    toggle = &object.AddComponent<Toggle>();
    RectTransform* markRect = nullptr;
    SceneObject& mark = Node("Selected", &object, markRect);
    markRect->Stretch(6, 6, 6, 6);
    auto& ring = Face(mark, selectedMark, size / 2 - 6);
    ring.raycastTarget = false;
    toggle->graphic = &ring;
    ring.SetEnabled(false);  // off until chosen: the toggle was enabled before it had its mark
    RectTransform* pictureRect = nullptr;
    Text& glyph = Label("Picture", object, size * 0.5f, TextAnchor::MiddleCenter, pictureRect);
    pictureRect->Stretch(8, 8, 8, 8);
    glyph.text = picture;
    glyph.bestFit = picture.size() > 4;  // hashtag names shrink to fit; a picture keeps its size
    glyph.fontSize = glyph.bestFit ? 30 : size * 0.5f;
    return object;
}

// A lens and its handle: the picture of "search".
void AddMagnifier(SceneObject& parent, float size) {
    const float lens = size * 0.5f;
    RectTransform* ringRect = nullptr;
    SceneObject& ring = Node("Lens", &parent, ringRect);
    ringRect->Place({0.5f, 0.5f}, {-size * 0.06f, -size * 0.06f}, {lens, lens});
    auto& rim = Face(ring, ink, lens / 2);
    rim.raycastTarget = false;
    RectTransform* glassRect = nullptr;
    SceneObject& glass = Node("Glass", &ring, glassRect);
    glassRect->Stretch(lens * 0.18f, lens * 0.18f, lens * 0.18f, lens * 0.18f);
    auto& clear = Face(glass, Color{1, 1, 1, 1}, lens * 0.32f);
    clear.raycastTarget = false;
    for (int step = 1; step <= 3; ++step) {  // the handle, as a short diagonal of dots
        RectTransform* dotRect = nullptr;
        SceneObject& dot = Node("Handle", &parent, dotRect);
        const float offset = lens * 0.28f + step * size * 0.07f;
        dotRect->Place({0.5f, 0.5f}, {offset, offset}, {size * 0.13f, size * 0.13f});
        auto& piece = Face(dot, ink, size * 0.065f);
        piece.raycastTarget = false;
    }
}

SceneObject& Strip(const std::string& name, SceneObject& parent, Vector2 anchor, Vector2 position, Vector2 size) {
    RectTransform* rect = nullptr;
    SceneObject& strip = Node(name, &parent, rect);
    rect->Place(anchor, position, size);
    auto& layout = strip.AddComponent<HorizontalLayoutGroup>();
    layout.spacing = 14;
    return strip;
}

// The hashtags in a strip that scrolls like the row once they are more than the screen holds:
// "HashtagStrip" is the window, "HashtagPanel" in it the row of toggles.
SceneObject& HashtagScroller(SceneObject& menu, Vector2 position, Vector2 size) {
    SceneNodes::ScrollArea strip = SceneNodes::ScrollingWindow("HashtagStrip", menu, "HashtagPanel", SceneNodes::ScrollAxis::Horizontal);
    strip.viewRect.Place({0, 0}, position, size);
    strip.content.AddComponent<HorizontalLayoutGroup>().spacing = 14;
    strip.view.AddComponent<HashtagStrip>().scrollView = &strip.scroll;
    return strip.view;
}

// Where the row would be, after a search that found nothing: a big lens over an empty card, and
// a line saying so. It takes no taps.
SceneObject& NoSearchResult(SceneObject& menu) {
    RectTransform* rect = nullptr;
    SceneObject& empty = Node("NoResult", &menu, rect);
    rect->Place({0.5f, 0.5f}, {0, 20}, {900, 320});
    RectTransform* cardRect = nullptr;
    SceneObject& card = Node("Card", &empty, cardRect);
    cardRect->Place({0.5f, 0}, {0, 20}, {220, 160});
    auto& face = card.AddComponent<Image>();
    face.color = Color{1, 1, 1, 0.6f};
    face.cornerRadius = 24;
    face.raycastTarget = false;
    RectTransform* lensRect = nullptr;
    SceneObject& lens = Node("Picture", &card, lensRect);
    lensRect->Stretch();
    AddMagnifier(lens, 180);
    RectTransform* textRect = nullptr;
    Text& text = Label("Text", empty, 40, TextAnchor::MiddleCenter, textRect);
    textRect->Place({0.5f, 1}, {0, 0}, {900, 80});
    text.text = CatalogueTexts::Text(CatalogueTexts::NoResult);
    empty.SetActive(false);
    return empty;
}

void AddHashtagsFiltersAndSearch(SceneObject& canvas, ThumbnailFactory& factory) {
    // The song menu: its own canvas, so the search menu can take its place.
    RectTransform* songRect = nullptr;
    SceneObject& songMenu = Node("SongMenu", &canvas, songRect);
    songRect->Stretch();
    Canvas& songCanvas = songMenu.AddComponent<Canvas>();

    // The hashtags have a line of their own under the buttons, between them and the row.
    const float panelWidth = RectTransform::referenceWidth - 80;
    const float panelTop = menuTop + menuButton + 34;  // clear of the caption under the filters
    SceneObject& strip = HashtagScroller(songMenu, {40, panelTop}, {panelWidth, menuButton * 0.8f});
    SceneObject& panel = *strip.Find("HashtagPanel");
    SceneObject& collapsed = Strip("SelectedHashtags", songMenu, {0, 0}, {40, panelTop + menuButton * 0.15f}, {panelWidth, menuButton * 0.5f});
    for (const std::string& hashtag : HashtagTexts()) {
        Toggle* toggle = nullptr;
        SceneObject& pill = RoundToggle(hashtag, panel, hashtagFace, "#" + hashtag, menuButton * 0.8f, toggle);
        pill.GetComponent<RectTransform>()->sizeDelta.x = hashtagWidth;
        RectTransform* imageRect = nullptr;
        SceneObject& small = Node(hashtag, &collapsed, imageRect);
        imageRect->sizeDelta = {hashtagWidth * 0.6f, menuButton * 0.5f};
        Face(small, hashtagFace, menuButton * 0.25f);
        RectTransform* nameRect = nullptr;
        Text& name = Label("Name", small, 22, TextAnchor::MiddleCenter, nameRect);  // which hashtag it stands for
        nameRect->Stretch(8, 0, 8, 0);
        name.text = "#" + hashtag;
        small.SetActive(false);
    }
    // Created before the filters, so it hears the thumbnails first.
    auto& managerObject = SceneObject::Create("HashtagManager");
    auto& manager = managerObject.AddComponent<HashtagManager>();
    manager.activatedTransform = &panel;
    manager.thumbnailFactory = &factory;

    SceneObject& filters = Strip("Filters", songMenu, {1, 0}, {-(menuButton + 40), menuTop + 8}, {4 * (menuButton * 0.8f + 14), menuButton * 0.8f});
    Toggle* toggle = nullptr;
    // Each filter's picture has a short caption hanging below it, no wider than the filter's place
    // in the strip, so neighbouring captions never run into each other (a long one is made smaller).
    auto caption = [](SceneObject& filter, const std::string& text) -> Text& {
        RectTransform* captionRect = nullptr;
        Text& label = Label("Title", filter, 22, TextAnchor::MiddleCenter, captionRect);
        captionRect->Place({0.5f, 1}, {0, 4}, {menuButton * 0.8f + 12, 30});
        captionRect->pivot = {0.5f, 0};
        label.text = text;
        return label;
    };
    SceneObject& mostViewed = RoundToggle("MostViewed", filters, filterFace, "\u2605", menuButton * 0.8f, toggle);
    caption(mostViewed, CatalogueTexts::Text(CatalogueTexts::MostViewed));
    mostViewed.AddComponent<MostViewedToggle>();
    SceneObject& newest = RoundToggle("Newest", filters, filterFace, "\u273F", menuButton * 0.8f, toggle);
    caption(newest, CatalogueTexts::Text(CatalogueTexts::Newest));
    newest.AddComponent<NewestToggle>();
    SceneObject& customize = RoundToggle("Customize", filters, filterFace, "\u266A", menuButton * 0.8f, toggle);
    caption(customize, "").Object().SetAsFirstSibling();  // the first text: the filter writes the group's label there
    customize.AddComponent<CustomizeToggle>();
    SceneObject& hearts = RoundToggle("Favorites", filters, filterFace, "\u2665", menuButton * 0.8f, toggle);
    caption(hearts, CatalogueTexts::Text(CatalogueTexts::Favorites));
    auto& favorites = hearts.AddComponent<FavoriteToggle>();
    favorites.numberOfSongs = 20;
    favorites.emptyHint = &FavoritesHint(songMenu);
    WeakRef<ThumbnailFactory> row = &factory;
    favorites.hearts = [row] {
        std::vector<bool> on;
        if (ThumbnailFactory* f = row.Get())
            for (const SongCard* card : f->Cards()) on.push_back(card->IsFavorite());
        return on;
    };
    favorites.showOnly = [row](const std::vector<std::size_t>& places) {
        ThumbnailFactory* f = row.Get();
        if (!f) return;
        std::vector<SongCard*> sequence;
        for (std::size_t place : places) sequence.push_back(f->Cards()[place]);
        f->SetActiveAllThumbnails(false);
        f->ShowInOrder(sequence);
    };
    favorites.resetFromStart = [row] {
        if (ThumbnailFactory* f = row.Get()) f->ResetFromStart();
    };

    // The four filters are one group: choosing one puts out the others. A tap on the lit one
    // leaves it lit (the rule of the two groups turns it back on: something is always chosen).
    auto& filterGroup = filters.AddComponent<ToggleGroup>();
    filterGroup.allowSwitchOff = true;  // a hashtag puts out every filter
    for (Toggle* filter : filters.GetComponentsInChildren<Toggle>(IncludeInactive::Yes)) filter->SetGroup(&filterGroup);

    auto& groupsObject = SceneObject::Create("SwitchToggles");
    auto& groups = groupsObject.AddComponent<SwitchToggles>();
    groups.firstToggleParent = &panel;
    groups.secondToggleParent = &filters;

    // The switch reads its settings when it is created.
    RectTransform* switchRect = nullptr;
    SceneObject& switchObject = Node("HashtagSwitch", &songMenu, switchRect);
    switchRect->Place({0, 0}, {20, menuTop}, {menuButton, menuButton});
    switchObject.SetActive(false);
    Face(switchObject, hashtagFace, menuButton / 2);
    RectTransform* hashRect = nullptr;
    Label("Picture", switchObject, menuButton * 0.55f, TextAnchor::MiddleCenter, hashRect).text = "#";
    hashRect->Stretch();
    Toggle& own = switchObject.AddComponent<Toggle>();
    own.SetIsOn(true);
    auto& hashtagSwitch = switchObject.AddComponent<HashtagSwitch>();
    hashtagSwitch.hashtagObj = &strip;
    hashtagSwitch.objectsToSwitchContrary = {&collapsed};
    hashtagSwitch.activatedTransform = &panel;
    hashtagSwitch.deactivatedTransform = &collapsed;
    switchObject.SetActive(true);

    RectTransform* openRect = nullptr;
    SceneObject& openSearch = Node("OpenSearch", &songMenu, openRect);
    openRect->Place({1, 0}, {-20, menuTop}, {menuButton, menuButton});
    Face(openSearch, Color{1, 1, 1, 1}, menuButton / 2);
    Button& openButton = SceneNodes::WithClickSound(openSearch.AddComponent<Button>());
    AddMagnifier(openSearch, menuButton);

    // The search menu: the field with its button, and the way back.
    RectTransform* searchRect = nullptr;
    SceneObject& searchMenu = Node("SearchMenu", &canvas, searchRect);
    searchRect->Stretch();
    Canvas& searchCanvas = searchMenu.AddComponent<Canvas>();
    RectTransform* fieldRect = nullptr;
    SceneObject& fieldObject = Node("SearchField", &searchMenu, fieldRect);
    fieldRect->Place({0.5f, 0}, {0, menuTop + 8}, {640, menuButton * 0.8f});
    Face(fieldObject, Color{1, 1, 1, 1}, 30);
    RectTransform* typedRect = nullptr;
    Text& typed = Label("Text", fieldObject, 40, TextAnchor::MiddleLeft, typedRect);
    typedRect->Stretch(30, 0, menuButton, 0);
    RectTransform* hintRect = nullptr;
    Text& hint = Label("Hint", fieldObject, 40, TextAnchor::MiddleLeft, hintRect);
    hintRect->Stretch(30, 0, menuButton, 0);
    hint.text = CatalogueTexts::Text(CatalogueTexts::SearchHint);
    hint.color = Color{ink.r, ink.g, ink.b, 0.45f};
    fieldObject.SetActive(false);
    auto& field = fieldObject.AddComponent<InputField>();
    field.textComponent = &typed;
    field.placeholder = &hint;
    RectTransform* goRect = nullptr;
    SceneObject& go = Node("SearchButton", &fieldObject, goRect);
    goRect->Place({1, 0.5f}, {-6, 0}, {menuButton * 0.7f, menuButton * 0.7f});
    Face(go, filterFace, menuButton * 0.35f);
    SceneNodes::WithClickSound(go.AddComponent<Button>());
    AddMagnifier(go, menuButton * 0.7f);
    auto& find = fieldObject.AddComponent<FindContents>();
    find.thumbnailFactory = &factory;
    find.noResult = &NoSearchResult(searchMenu);
    fieldObject.SetActive(true);
    RectTransform* backRect = nullptr;
    SceneObject& back = Node("CloseSearch", &searchMenu, backRect);
    backRect->Place({0, 0}, {20, menuTop}, {menuButton, menuButton});
    Face(back, hashtagFace, menuButton / 2);
    Button& backButton = SceneNodes::WithClickSound(back.AddComponent<Button>());
    back.AddComponent<BackButtonKeyBinding>();  // the back key closes the search
    RectTransform* arrowRect = nullptr;
    Label("Picture", back, menuButton * 0.55f, TextAnchor::MiddleCenter, arrowRect).text = "\u2190";
    arrowRect->Stretch();

    auto& menuObject = SceneObject::Create("MenuSwitch");
    menuObject.SetActive(false);
    auto& menu = menuObject.AddComponent<MenuSwitch>();
    menu.songMenuCanvas = &songCanvas;
    menu.searchMenuCanvas = &searchCanvas;
    menu.triggerButtons = {&openButton, &backButton};
    menuObject.SetActive(true);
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
    SceneNodes::WithClickSound(card.AddComponent<Button>());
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

    // Under the length, the badge and the heart, which stay bright over it.
    AddOverlay(card, thumbnail);

    RectTransform* lengthRect = nullptr;
    Text& length = Label("Length", card, 24, TextAnchor::MiddleCenter, lengthRect);
    lengthRect->Place({1, 1}, {-8, -titleHeight - 8}, {86, 34});
    length.color = Color{1, 1, 1, 1};
    thumbnail.length = &length;

    AddBadge(card, thumbnail);
    AddHeart(card);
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
    AddHashtagsFiltersAndSearch(canvas, factory);
    VideoSetter* player = AddSongPlayer(catalogue, factory, *content.Parent());
    AddFavouritesPopups(canvas);
    const ParentsButtons parents = AddParentsButtons(canvas);
    StoragePageLayout::Build(parents.storage, factory, player);
    TimerLayout::Build(parents.timer, player, ParentsLabel());
    AddOfflineRetryButton(canvas);
    AddToggleSound();
}

}  // namespace CatalogueScene
