/*
 * Builds two separate full-screen canvases, the timer's settings page and the break screen with
 * its sleeping moon, and connects them. Each root starts inactive and gets its component, then a
 * helper builds the visible tree and stores pointers to its parts in that component. Build joins
 * the timer to the break screen, the open button and the player, and activates both roots at the
 * end. The page uses the shared heading and pills, while the picture is composed of plain discs
 * and bars.
 */
#include "scenes/TimerLayout.h"

#include "engine/core/SceneObject.h"
#include "engine/media/AudioSource.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Canvas.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/RectTransform.h"
#include "engine/widgets/Text.h"
#include "scenes/SceneNodes.h"
#include "songs/BreakScreen.h"
#include "songs/VideoSetter.h"
#include "songs/WatchingTimer.h"

#include <iterator>
#include <string>

namespace {
using SceneNodes::Face;
using SceneNodes::Label;
using SceneNodes::Node;
using SceneNodes::white;
constexpr Color pageFace{0.93f, 0.96f, 1.0f, 1};  // as the storage page
constexpr Color pill{1.0f, 0.85f, 0.4f, 1};
constexpr Color softInk{0.45f, 0.43f, 0.55f, 1};
constexpr Color night{0.17f, 0.2f, 0.4f, 1};
constexpr Color moonFace{1.0f, 0.91f, 0.6f, 1};
constexpr Color moonShade{0.96f, 0.83f, 0.5f, 1};
constexpr Color lid{0.45f, 0.36f, 0.25f, 1};
constexpr Color cheek{1.0f, 0.66f, 0.62f, 0.8f};
constexpr Color star{1.0f, 0.95f, 0.75f, 1};
constexpr Color cloud{1, 1, 1, 0.16f};
constexpr Color dreamInk{0.85f, 0.88f, 1.0f, 1};

constexpr int breakOrder = 21;  // above the catalogue, the player and the storage page
constexpr int pageOrder = 22;   // above the break screen; the popup scenes are above both
constexpr float choiceHeight = 84;

// ---- the page ----

SceneObject& PageRoot(const std::string& name, int order) {
    // The root comes back inactive, and the caller has to activate it once the component's fields
    // are set; until then nothing on it shows. The order decides which of the overlapping canvases
    // lies on top.
    RectTransform* rootRect = nullptr;
    SceneObject& root = Node(name, nullptr, rootRect);
    rootRect->Stretch();
    root.AddComponent<Canvas>().sortingOrder = order;
    root.SetActive(false);  // the components' settings are in place before they are created
    return root;
}

Text& SectionLabel(const std::string& name, SceneObject& page, float y) {
    // Uses the same width of 1160 as the choice rows, so the left-aligned text starts in line with
    // the first pill below it.
    RectTransform* rect = nullptr;
    Text& text = Label(name, page, 38, TextAnchor::MiddleLeft, rect);
    rect->Place({0.5f, 0}, {0, y}, {1160, 60});
    text.color = softInk;
    return text;
}

// A row of equal pills across the page, their captions set by the timer.
std::vector<WeakRef<Button>> ChoiceRow(const std::string& name, SceneObject& page, float y, std::size_t count, float width) {
    RectTransform* rowRect = nullptr;
    SceneObject& row = Node(name, &page, rowRect);
    rowRect->Place({0.5f, 0}, {0, y}, {1160, choiceHeight});
    std::vector<WeakRef<Button>> buttons;
    // Shares the width the pills leave free among the gaps between them, so the first and last
    // pill touch the row's ends. Five pills of 210 take 1050 of 1160, which leaves 110 / 4 = 27.5
    // for each gap. For a single pill the divisor is 1, which avoids a division by zero, and the
    // gap has no effect as its index is 0. The pills together must not be wider than 1160, or the
    // gap turns negative and they overlap.
    const float gap = (1160 - width * static_cast<float>(count)) / static_cast<float>(count > 1 ? count - 1 : 1);
    for (std::size_t i = 0; i < count; ++i) {
        SceneNodes::Pill made = SceneNodes::PillButton("Choice" + std::to_string(i), row, white, 34, 10, {0, 0.5f},
                                                       {(width + gap) * static_cast<float>(i), 0}, {width, choiceHeight});
        made.label.color = SceneNodes::ink;
        // Buttons are stored from left to right, so an index in the result matches the number in
        // the "Choice" name.
        buttons.emplace_back(&made.button);
    }
    return buttons;
}

void BuildPage(SceneObject& root, WatchingTimer& timer) {
    RectTransform* pageRect = nullptr;
    SceneObject& page = Node("Page", &root, pageRect);
    pageRect->Stretch();
    Face(page, pageFace, 0);  // takes every press, so nothing below is in reach
    timer.page = &page;

    SceneNodes::PageHeading heading = SceneNodes::PageHeader(page, pill);
    timer.closeButton = &heading.closeButton;
    timer.titleText = &heading.title;

    timer.limitText = &SectionLabel("LimitLabel", page, 170);
    // The array decides how many pills there are. At a width of 210 the row has space for five
    // (1050); a sixth would need 1260, so a longer array calls for narrower pills.
    timer.limitButtons = ChoiceRow("Limit", page, 236, std::size(WatchingTimer::limitChoices), 210);
    timer.bedtimeText = &SectionLabel("BedtimeLabel", page, 370);
    // One pill more than the array has entries, so a button's index can lie past the end of
    // bedtimeChoices and must be checked before it is used there. At a width of 136 eight pills
    // fit (1088), which allows seven entries.
    timer.bedtimeButtons = ChoiceRow("Bedtime", page, 436, std::size(WatchingTimer::bedtimeChoices) + 1, 136);

    RectTransform* watchedRect = nullptr;
    SceneObject& watched = Node("Watched", &page, watchedRect);
    watchedRect->Place({0.5f, 0}, {0, 580}, {640, 76});
    Face(watched, pill, 38);
    RectTransform* watchedTextRect = nullptr;
    timer.watchedText = &Label("Text", watched, 36, TextAnchor::MiddleCenter, watchedTextRect);
    watchedTextRect->Stretch(20, 0, 20, 0);
}

// ---- the break screen ----

SceneObject& Disc(const std::string& name, SceneObject& parent, Vector2 anchor, Vector2 position, float size, Color color) {
    RectTransform* rect = nullptr;
    SceneObject& disc = Node(name, &parent, rect);
    rect->Place(anchor, position, {size, size});
    // Decoration takes no presses, so a tap on a star, the moon or the cloud reaches the sky
    // behind it, which holds the tap catcher.
    Face(disc, color, size / 2).raycastTarget = false;
    return disc;
}

void Bar(const std::string& name, SceneObject& parent, Vector2 position, Vector2 size, Color color) {
    RectTransform* rect = nullptr;
    SceneObject& bar = Node(name, &parent, rect);
    // Placed from the middle of its parent, so the x offsets of a pair such as the eyes (-58 and
    // 58) mirror each other.
    rect->Place({0.5f, 0.5f}, position, size);
    Face(bar, color, size.y / 2).raycastTarget = false;
}

// A round moon asleep on a cloud: closed eyes, rosy cheeks, a small smile, and its dream's "z"s.
void SleepingMoon(SceneObject& sky) {
    // The craters, eyes, cheeks and smile are children of the moon, placed from its centre with y
    // downwards, so they move along with it. The cloud and the letters are children of the sky and
    // have to be moved separately. The moon reaches from 70 to 370 below the top and the cloud's
    // discs start between 300 and 340, so they overlap its lower edge.
    constexpr float size = 300;
    SceneObject& moon = Disc("Moon", sky, {0.5f, 0}, {0, 70}, size, moonFace);
    Disc("Crater1", moon, {0.5f, 0.5f}, {80, -85}, 54, moonShade);
    Disc("Crater2", moon, {0.5f, 0.5f}, {-95, -70}, 34, moonShade);
    Disc("Crater3", moon, {0.5f, 0.5f}, {100, 80}, 30, moonShade);
    Bar("LeftEye", moon, {-58, -4}, {70, 14}, lid);
    Bar("RightEye", moon, {58, -4}, {70, 14}, lid);
    Disc("LeftCheek", moon, {0.5f, 0.5f}, {-90, 42}, 46, cheek);
    Disc("RightCheek", moon, {0.5f, 0.5f}, {90, 42}, 46, cheek);
    Bar("Smile", moon, {0, 62}, {44, 12}, lid);

    for (const auto& [name, x, y, glyph] : {std::tuple{"Z1", 210.0f, 70.0f, 54.0f}, std::tuple{"Z2", 265.0f, 20.0f, 42.0f},
                                            std::tuple{"Z3", 310.0f, -20.0f, 32.0f}}) {
        RectTransform* rect = nullptr;
        Text& z = Label(name, sky, glyph, TextAnchor::MiddleCenter, rect);
        // The added 70 repeats the moon's own distance from the top, so the y values count from
        // the moon's upper edge. The letters land at 140, 90 and 50, rising to the right as their
        // type shrinks from 54 to 32.
        rect->Place({0.5f, 0}, {x, y + 70}, {80, 80});
        z.text = "z";
        z.color = dreamInk;
        z.raycastTarget = false;
    }
    // The cloud it rests on.
    for (const auto& [name, x, y, diameter] :
         {std::tuple{"Cloud1", -150.0f, 330.0f, 120.0f}, std::tuple{"Cloud2", -50.0f, 300.0f, 160.0f},
          std::tuple{"Cloud3", 70.0f, 310.0f, 140.0f}, std::tuple{"Cloud4", 165.0f, 340.0f, 100.0f}})
        Disc(name, sky, {0.5f, 0}, {x, y}, diameter, cloud);
}

void Stars(SceneObject& sky) {
    // The two arrays run in parallel and the loop counts `places`, so a star added there needs a
    // size as well, or the loop reads past the end of `sizes`. Places are measured from the
    // top-left corner of the sky.
    const Vector2 places[] = {{120, 90}, {260, 200}, {1080, 120}, {1180, 260}, {980, 60}, {90, 420}, {1160, 470}, {330, 60}};
    const float sizes[] = {14, 9, 16, 10, 8, 12, 14, 10};
    for (std::size_t i = 0; i < std::size(places); ++i) Disc("Star" + std::to_string(i), sky, {0, 0}, places[i], sizes[i], star);
}

void BuildBreak(SceneObject& root, BreakScreen& screen, const std::string& parentsLabel) {
    RectTransform* skyRect = nullptr;
    SceneObject& sky = Node("Picture", &root, skyRect);
    skyRect->Stretch();
    Face(sky, night, 0);  // takes every press
    screen.picture = &sky;
    screen.tapCatcher = &sky.AddComponent<Button>();  // no click: its own soft sound
    // The stars come before the moon and its cloud, so that the larger shapes are later among the
    // sky's children.
    Stars(sky);
    SleepingMoon(sky);

    RectTransform* textRect = nullptr;
    Text& text = Label("Text", sky, 46, TextAnchor::MiddleCenter, textRect);
    // Anchored to the bottom edge, where a negative y moves the text up: it ends 70 above the
    // edge.
    textRect->Place({0.5f, 1}, {0, -70}, {1100, 150});
    text.color = white;
    // Without this the wide text box would take the taps meant for the sky's button.
    text.raycastTarget = false;
    screen.doneText = &text;

    // A button of its own on top of the sky, so a press on it is separate from a tap on the
    // picture. It comes from PillButton and therefore makes the interface's click, unlike the sky.
    SceneNodes::Pill parents = SceneNodes::PillButton("ParentsButton", sky, Color{1, 1, 1, 0.8f}, 28, 8, {1, 1}, {-40, -30}, {150, 70});
    parents.label.text = parentsLabel;
    screen.parentsButton = &parents.button;

    // The source is on the root and not on the picture, so hiding the picture does not switch it
    // off. With playOnAwake left on, it could start as soon as Build activates the root.
    auto& sound = root.AddComponent<AudioSource>();
    sound.playOnAwake = false;
    screen.sound = &sound;
}
}  // namespace

namespace TimerLayout {

WatchingTimer& Build(Button& openButton, VideoSetter* player, const std::string& parentsLabel) {
    // The break screen is built first because the timer is given a pointer to it below.
    SceneObject& breakRoot = PageRoot("BreakScreen", breakOrder);
    auto& screen = breakRoot.AddComponent<BreakScreen>();
    BuildBreak(breakRoot, screen, parentsLabel);

    SceneObject& pageRoot = PageRoot("TimerPage", pageOrder);
    auto& timer = pageRoot.AddComponent<WatchingTimer>();
    BuildPage(pageRoot, timer);
    timer.openButton = &openButton;
    // Passed on as given, null included.
    timer.player = player;
    timer.breakScreen = &screen;

    // Both roots are activated after all the fields are set, the break screen first, so that it
    // already exists when the timer that refers to it is created.
    breakRoot.SetActive(true);
    pageRoot.SetActive(true);
    return timer;
}

}  // namespace TimerLayout
