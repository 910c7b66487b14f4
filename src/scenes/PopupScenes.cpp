/*
 * Builds the popups in code: message box, Wi-Fi notice, loading sign and kid lock as scenes of
 * their own, and the OK and yes/no popups as objects under a parent the caller gives. Registration
 * ties each scene name to a builder, which runs when that scene is loaded. A scene builder makes a
 * canvas, puts the popup component on it, lays veil and panel over it, then hands the component
 * pointers to the parts it drives and binds the buttons to its methods. The OK and yes/no popups
 * bring no canvas or event system, so they need a parent that already has them, and their buttons
 * hide them instead of going through a scene.
 */
#include "scenes/PopupScenes.h"
#include "scenes/SceneNodes.h"

#include "common/CommonExtension.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/media/GeneratedSounds.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Canvas.h"
#include "engine/widgets/EventSystem.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/RectTransform.h"
#include "engine/widgets/Text.h"
#include "masterdata/LocalizedTextManager.h"
#include "ui/BackButtonKeyBinding.h"
#include "ui/KidLockPopup.h"
#include "ui/LoadingIndicator.h"
#include "ui/LoadingPopup.h"
#include "ui/MessageBoxPopup.h"
#include "ui/OkPopup.h"
#include "ui/PlayButtonSound.h"
#include "ui/WifiMessageBoxPopup.h"
#include "ui/YesNoPopup.h"

#include <cmath>
#include <numbers>
#include <string>

namespace {
// A calm, warm look: a dark veil over the scene, a cream card with an orange rim, pill buttons.
constexpr Color veil{0.05f, 0.05f, 0.15f, 0.6f};
using SceneNodes::Face;
using SceneNodes::ink;
using SceneNodes::Node;
using SceneNodes::white;
// Also colours the play mark and the kid lock's rest dots, so a change here reaches beyond the
// card's edge.
constexpr Color rim = SceneNodes::orange;
constexpr Color card = SceneNodes::cream;
constexpr Color yesGreen = SceneNodes::green;
constexpr Color noCoral = SceneNodes::coral;
// Shared by the settings button, the saved-songs button and the Wi-Fi signal bars.
constexpr Color settingsBlue = SceneNodes::blue;
// One clear colour per number button, so the three read apart at a glance.
constexpr Color numberColors[] = {{0.24f, 0.53f, 0.95f, 1}, {0.27f, 0.68f, 0.35f, 1}, {0.58f, 0.38f, 0.85f, 1}};

constexpr const char* checkMark = "\u2714";
constexpr const char* crossMark = "\u2716";

constexpr float messageFontSize = 36;
// The message insets below are computed from this height, so the text area shrinks with a taller
// row instead of running under it.
constexpr float buttonHeight = 100;

void AddEventSystem() { SceneObject::Create("EventSystem").AddComponent<EventSystem>(); }

// The null parent makes the canvas a root object. The order decides which popup lies on top: the
// loading sign uses 900 and the others 1000, so a message box opened during loading is drawn above
// it.
SceneObject& PopupCanvas(const std::string& name, int order) {
    RectTransform* rect = nullptr;
    SceneObject& root = Node(name, nullptr, rect);
    rect->Stretch();
    root.AddComponent<Canvas>().sortingOrder = order;
    return root;
}

// Fills its parent and takes every press, so nothing below can be touched while the popup shows.
void Veil(SceneObject& parent) {
    RectTransform* rect = nullptr;
    SceneObject& dim = Node("Dim", &parent, rect);
    rect->Stretch();
    dim.AddComponent<Image>().color = veil;
}

// The card: a rounded rim and a rounded face inside it; children go on the returned object.
SceneObject& Card(SceneObject& parent, Vector2 size, RectTransform*& rect) {
    // The caller gets the panel's rect through the reference, since the message box keeps it to
    // work on the card later.
    SceneObject& panel = Node("Panel", &parent, rect);
    rect->Place({0.5f, 0.5f}, {0, 0}, size);
    Face(panel, rim, 44);
    RectTransform* faceRect = nullptr;
    SceneObject& face = Node("Face", &panel, faceRect);
    // The inset of 8 is the rim's thickness, and the face's radius of 36 is the rim's 44 less that
    // 8, which keeps the rim equally thick round the corners. Change the three numbers together.
    faceRect->Stretch(8, 8, 8, 8);
    auto& faceImage = Face(face, card, 36);
    faceImage.raycastTarget = false;
    return panel;
}

// A row along the bottom of the card for the buttons.
SceneObject& ButtonRow(SceneObject& card, const std::string& name) {
    RectTransform* rect = nullptr;
    SceneObject& row = Node(name, &card, rect);
    // Anchored to both bottom corners with a width delta of 0, the row is as wide as the card. Y
    // grows downwards, so -28 lifts it: with a height of 100 it covers the band from 28 to 128
    // above the card's bottom edge.
    rect->anchorMin = {0, 1};
    rect->anchorMax = {1, 1};
    rect->pivot = {0.5f, 1};
    rect->anchoredPosition = {0, -28};
    rect->sizeDelta = {0, buttonHeight};
    return row;
}

// The fallbacks stand in a fixed order: English, Korean, French, Spanish, Chinese. A new wording
// must go in its language's own place.
std::string SavedSongsText() {
    return CommonExtension::LocalizedOr("PLAY_SAVED_SONGS",
                                        {"Play saved songs", "저장된 노래 보기", "Chansons enregistrées", "Canciones guardadas", "播放已保存的歌曲"});
}

// A playing card with a play mark: the picture that says "what is on this device plays".
void PlayingCard(SceneObject& parent) {
    RectTransform* rect = nullptr;
    SceneObject& cardObject = Node("PlayingCard", &parent, rect);
    rect->Place({0, 0.5f}, {24, 0}, {56, 76});
    // With the pivot on the left edge, the 24 above is the gap to the button's side, and the
    // picture covers 24 to 80 across.
    rect->pivot = {0, 0.5f};
    Face(cardObject, white, 10).raycastTarget = false;
    Text& mark = SceneNodes::FillingLabel("PlayMark", cardObject, "\u25B6", 34, rim, TextAnchor::MiddleCenter);
    mark.raycastTarget = false;
}

// Beside the confirmation of a box about a failed start: shown only when the box offers it.
void SavedSongsButton(MessageBoxPopup& box, SceneObject& row) {
    SceneNodes::Pill pill = SceneNodes::PillButton("SavedSongsButton", row, settingsBlue, 34, 0, {0.5f, 0.5f}, {130, 0},
                                                   {440, buttonHeight});
    pill.label.text = SavedSongsText();
    pill.label.color = white;
    // The left inset of 92 starts the caption 12 past the playing card, which ends at 80. Widen
    // the picture and this inset has to grow too.
    if (auto* labelRect = pill.label.Object().GetComponent<RectTransform>()) labelRect->Stretch(92, 8, 20, 8);
    Button& saved = pill.button;
    PlayingCard(saved.Object());
    saved.onClick.Add(&box, &MessageBoxPopup::OnClickSavedSongsButton);
    box.savedSongsButton = &saved.Object();
    // Hidden through its whole object, so picture and caption go with it.
    saved.Object().SetActive(false);
}

void BuildMessagePopupScene() {
    AddEventSystem();
    SceneObject& root = PopupCanvas("MessagePopup", 1000);
    auto& box = root.AddComponent<MessageBoxPopup>();
    // The veil goes in before the card: later siblings lie on top, so the other order would cover
    // the card's buttons and take their presses.
    Veil(root);
    RectTransform* panelRect = nullptr;
    SceneObject& panel = Card(root, {820, 300}, panelRect);
    box.panel = panelRect;

    Text& message = SceneNodes::FillingLabel("MessageText", panel, "", messageFontSize, ink, TextAnchor::MiddleLeft);
    // The bottom inset is 36 + 100 + 28 = 164. The row ends 128 above the card's edge, so 36 stay
    // free between text and buttons, and a card 300 high leaves 300 - 36 - 164 = 100 for the
    // message.
    message.Object().GetComponent<RectTransform>()->Stretch(56, 36, 56, 36 + buttonHeight + 28);
    // A long message shrinks from 36 towards 18 to stay in its box, as the text comes at run time
    // and its length is not known here.
    message.bestFit = true;
    message.minFontSize = 18;
    box.messageText = &message;

    // Only the visible row's binding is enabled, so the back key answers with that row's
    // closing button.
    SceneObject& one = ButtonRow(panel, "OneButtonGroup");
    Button& ok = SceneNodes::CaptionPill("YesButton", one, yesGreen, checkMark, 60, 0, {0.5f, 0.5f}, {0, 0}, {260, buttonHeight});
    ok.onClick.Add(&box, &MessageBoxPopup::OnClickYesButton);
    ok.Object().AddComponent<BackButtonKeyBinding>();
    box.oneButton = ok.Object().GetComponent<RectTransform>();
    // Makes room for the saved-songs button. Moved to -230, the 260 wide confirmation covers -360
    // to -100, while the saved-songs button, 440 wide around 130, covers -90 to 350, leaving a gap
    // of 10. Moving or resizing either one means working out this shift again.
    box.oneButtonShift = -230;
    SavedSongsButton(box, one);

    SceneObject& two = ButtonRow(panel, "TwoButtonGroup");
    Button& yes = SceneNodes::CaptionPill("YesButton", two, yesGreen, checkMark, 60, 0, {0.5f, 0.5f}, {-160, 0}, {260, buttonHeight});
    yes.onClick.Add(&box, &MessageBoxPopup::OnClickYesButton);
    Button& no = SceneNodes::CaptionPill("NoButton", two, noCoral, crossMark, 60, 0, {0.5f, 0.5f}, {160, 0}, {260, buttonHeight});
    no.onClick.Add(&box, &MessageBoxPopup::OnClickNoButton);
    // The back key counts as "no" here, so leaving a question this way does not confirm it.
    no.Object().AddComponent<BackButtonKeyBinding>();
    box.twoButtons = {yes.Object().GetComponent<RectTransform>(), no.Object().GetComponent<RectTransform>()};

    // The position in this list matters: the single-button row first, the two-button row second.
    box.buttonGroups = {&one, &two};
    // Both rows start hidden; the box shows the one it needs when it starts.
    one.SetActive(false);
    two.SetActive(false);
}

// Four bars of rising height: the Wi-Fi signal symbol every phone shows.
void SignalIcon(SceneObject& parent) {
    RectTransform* rect = nullptr;
    SceneObject& icon = Node("WifiIcon", &parent, rect);
    rect->anchorMin = rect->anchorMax = {0.5f, 0};
    rect->pivot = {0.5f, 0};
    rect->anchoredPosition = {0, 40};
    rect->sizeDelta = {128, 96};
    for (int i = 0; i < 4; ++i) {
        RectTransform* barRect = nullptr;
        SceneObject& bar = Node("Bar" + std::to_string(i), &icon, barRect);
        // Heights run 24, 48, 72, 96, so the last bar fills the icon's height. At a step of 34 it
        // starts at 102 and ends at 126, just inside the width of 128.
        const float height = 24.0f + 24.0f * static_cast<float>(i);
        barRect->Place({0, 1}, {static_cast<float>(i) * 34.0f, 0}, {24, height});
        // Anchor and pivot at the bottom left stand the bars on one base line, so they differ at
        // the top.
        barRect->pivot = {0, 1};
        auto& image = Face(bar, settingsBlue, 8);
        image.raycastTarget = false;
    }
}

void BuildWifiMessagePopupScene() {
    AddEventSystem();
    // Read once while the scene is built; message and both captions come from the same set, so
    // they share a language.
    const WifiMessageBoxPopup::Texts texts = WifiMessageBoxPopup::TextsFor(LocalizedTextManager::Language());
    SceneObject& root = PopupCanvas("WifiMessagePopup", 1000);
    auto& box = root.AddComponent<WifiMessageBoxPopup>();
    Veil(root);
    RectTransform* panelRect = nullptr;
    SceneObject& panel = Card(root, {900, 440}, panelRect);
    SignalIcon(panel);

    Text& message = SceneNodes::FillingLabel("MessageText", panel, texts.message, 34, ink, TextAnchor::MiddleCenter);
    // The signal icon ends at 40 + 96 = 136 from the top, so the text starts at 150. At the
    // bottom, 36 + 100 + 24 = 160 clears the button row, which leaves 130 of the card's 440.
    message.Object().GetComponent<RectTransform>()->Stretch(56, 150, 56, 36 + buttonHeight + 24);
    message.bestFit = true;
    message.minFontSize = 18;

    SceneObject& row = ButtonRow(panel, "ButtonGroup");
    Button& settings = SceneNodes::CaptionPill("OptionButton", row, settingsBlue, texts.settings, 34, 0, {0.5f, 0.5f}, {-170, 0}, {300, buttonHeight});
    settings.onClick.Add(&box, &WifiMessageBoxPopup::OnClickOptionButton);
    Button& close = SceneNodes::CaptionPill("CloseButton", row, noCoral, texts.close, 34, 0, {0.5f, 0.5f}, {170, 0}, {300, buttonHeight});
    close.onClick.Add(&box, &WifiMessageBoxPopup::OnClickCloseButton);
    // The back key closes the notice and does not open the settings.
    close.Object().AddComponent<BackButtonKeyBinding>();
}

void BuildLoadingPopupScene() {
    AddEventSystem();
    SceneObject& root = PopupCanvas("LoadingPopup", 900);
    root.AddComponent<LoadingPopup>();
    Veil(root);
    RectTransform* panelRect = nullptr;
    SceneObject& panel = Node("Panel", &root, panelRect);
    panelRect->Place({0.5f, 0.5f}, {0, 0}, {300, 130});
    // The radius is half the height of 130, which gives the panel fully round ends.
    Face(panel, Color{0.15f, 0.13f, 0.3f, 0.85f}, 65);
    auto& indicator = panel.AddComponent<LoadingIndicator>();
    for (int i = 0; i < 3; ++i) {
        RectTransform* dotRect = nullptr;
        SceneObject& dot = Node("Dot" + std::to_string(i), &panel, dotRect);
        // Taking 1 from the index centres the three dots: -76, 0 and 76.
        dotRect->Place({0.5f, 0.5f}, {static_cast<float>(i - 1) * 76.0f, 0}, {44, 44});
        auto& image = dot.AddComponent<Image>();
        image.cornerRadius = 22;
        image.raycastTarget = false;
        indicator.dots.emplace_back(&image);
    }
}

// Where the numbers were: a ring of dots, the first at the top, going round clockwise. The gate
// puts them out from the last one back as its rest runs down. Nothing in it takes a press.
void RestRing(SceneObject& panel, KidLockPopup& gate, Vector2 position, float diameter) {
    constexpr int dots = 24;
    constexpr float dotSize = 24;
    RectTransform* ringRect = nullptr;
    SceneObject& ring = Node("RestRing", &panel, ringRect);
    ringRect->Place({0.5f, 0.5f}, position, {diameter, diameter});
    // Measured to the dots' centres, so their outer edges touch the ring's box: (210 - 24) / 2 =
    // 93. Round that circle 24 dots sit about 24.3 apart, so dots of 24 almost touch; more or
    // larger ones would overlap.
    const float radius = (diameter - dotSize) / 2;
    for (int i = 0; i < dots; ++i) {
        const float angle = 2 * std::numbers::pi_v<float> * static_cast<float>(i) / dots;
        RectTransform* dotRect = nullptr;
        SceneObject& dot = Node("Dot" + std::to_string(i), &ring, dotRect);
        // Sine for x and minus cosine for y start at the top, as y grows downwards. Dot 0 lands at
        // (0, -93), dot 6, a quarter turn on, at (93, 0) on the right.
        dotRect->Place({0.5f, 0.5f}, {radius * std::sin(angle), -radius * std::cos(angle)}, {dotSize, dotSize});
        auto& image = Face(dot, rim, dotSize / 2);
        image.raycastTarget = false;
        // The list must keep the order round the ring, because the gate puts the dots out by their
        // place in it.
        gate.restDots.emplace_back(&dot);
    }
    gate.restRing = &ring;
    ring.SetActive(false);
}

// The kid lock: a hint on top, three big round number buttons in a row, and a round close button
// in the card's corner. The numbers are large enough for an adult to read all three at once.
void BuildKidsLockPopupScene() {
    AddEventSystem();
    SceneObject& root = PopupCanvas("KidsLockPopup", 1000);
    auto& gate = root.AddComponent<KidLockPopup>();
    Veil(root);
    RectTransform* panelRect = nullptr;
    SceneObject& panel = Card(root, {920, 520}, panelRect);

    Text& hint = SceneNodes::FillingLabel("Hint", panel, KidLockPopup::HintText(), 36, ink, TextAnchor::MiddleCenter);
    // The box runs from 40 to 520 - 360 = 160 below the card's top. The numbers, 210 high around a
    // point 60 below the middle, start at 215.
    hint.Object().GetComponent<RectTransform>()->Stretch(140, 40, 140, 360);
    hint.bestFit = true;
    hint.minFontSize = 20;

    constexpr float numberSize = 210;
    constexpr float numberSpacing = 270;
    RectTransform* gridRect = nullptr;
    SceneObject& grid = Node("ButtonGrid", &panel, gridRect);
    gridRect->Place({0.5f, 0.5f}, {0, 60}, {numberSpacing * 2 + numberSize, numberSize});
    // The number buttons are children of this one object, so the gate can hide or show them
    // together.
    gate.buttongrid = &grid;
    for (int i = 0; i < KidLockPopup::numberCount; ++i) {
        // Gives -270, 0 and 270, a gap of 60 between buttons of 210. Both this centring and the
        // grid's width of 750 are laid out for three numbers.
        const float x = static_cast<float>(i - 1) * numberSpacing;
        Button& number = SceneNodes::CaptionPill("NumberButton" + std::to_string(i), grid, numberColors[i % 3], "", 110, 0, {0.5f, 0.5f}, {x, 0},
                                    {numberSize, numberSize});
        // The handler has to tell the gate which button was pressed, so it carries both
        // references. They are weak and captured by value: a press that arrives after either
        // object is gone does nothing.
        WeakRef<KidLockPopup> target(&gate);
        WeakRef<SceneObject> own(&number.Object());
        number.onClick.Add([target, own] {
            KidLockPopup* lock = target.Get();
            SceneObject* button = own.Get();
            if (lock && button) lock->OnButtonNumberCheck(*button);
        });
        // Relies on the caption's child being named "Label" and holding a text. The captions are
        // created empty and listed in the same order as the buttons.
        gate.numberTextArray.emplace_back(number.Object().Find("Label")->GetComponent<Text>());
    }

    // Same centre and size as the number buttons' row height, so the ring takes the place of the
    // numbers. It starts hidden.
    RestRing(panel, gate, {0, 60}, numberSize);

    // Hangs on the panel and not on the number grid, so it stays usable while the grid is hidden.
    Button& close = SceneNodes::CaptionPill("CloseButton", panel, noCoral, crossMark, 48, 0, {1, 0}, {-28, 28}, {96, 96});
    close.onClick.Add(&gate, &KidLockPopup::OnClose);
    close.Object().AddComponent<BackButtonKeyBinding>();
}

// The managed popups fill their parent canvas, so the veil covers the scene below.
SceneObject& ManagedPopup(const std::string& name, SceneObject* parent, Text** text) {
    RectTransform* rect = nullptr;
    SceneObject& root = Node(name, parent, rect);
    rect->Stretch();
    // The veil is the root's own image, so hiding the root removes veil and card in one step.
    root.AddComponent<Image>().color = veil;
    RectTransform* panelRect = nullptr;
    SceneObject& panel = Card(root, {780, 340}, panelRect);
    Text& label = SceneNodes::FillingLabel("Text", panel, "", messageFontSize, ink, TextAnchor::MiddleCenter);
    label.Object().GetComponent<RectTransform>()->Stretch(56, 36, 56, 36 + buttonHeight + 28);
    label.bestFit = true;
    label.minFontSize = 18;
    *text = &label;
    return root;
}

// The popup's own buttons close it before any action registered later runs.
void ClosesPopup(Button& button, SceneObject& popup) {
    // A weak reference, since the button's listener must not keep or touch a popup that has been
    // destroyed.
    WeakRef<SceneObject> target(&popup);
    button.onClick.Add([target] {
        if (SceneObject* p = target.Get()) p->SetActive(false);
    });
}
}  // namespace

SceneObject& BuildOkPopup(SceneObject* parent) {
    Text* text = nullptr;
    SceneObject& root = ManagedPopup("OkPopup", parent, &text);
    // Finds the card by the name "Panel" that the card builder gives it; renaming it there breaks
    // this lookup and the one in the yes/no popup.
    SceneObject& row = ButtonRow(*root.Find("Panel"), "ButtonGroup");
    Button& ok = SceneNodes::CaptionPill("OkButton", row, yesGreen, checkMark, 60, 0, {0.5f, 0.5f}, {0, 0}, {260, buttonHeight});
    // Bound before the component is added, so hiding comes first in the button's list. An action
    // added later can then show the popup again without this listener closing it afterwards.
    ClosesPopup(ok, root);
    auto& popup = root.AddComponent<OkPopup>();
    popup.text = text;
    popup.okButton = &ok;
    return root;
}

SceneObject& BuildYesNoPopup(SceneObject* parent) {
    Text* text = nullptr;
    SceneObject& root = ManagedPopup("YesNoPopup", parent, &text);
    SceneObject& row = ButtonRow(*root.Find("Panel"), "ButtonGroup");
    Button& yes = SceneNodes::CaptionPill("YesButton", row, yesGreen, checkMark, 60, 0, {0.5f, 0.5f}, {-160, 0}, {260, buttonHeight});
    Button& no = SceneNodes::CaptionPill("NoButton", row, noCoral, crossMark, 60, 0, {0.5f, 0.5f}, {160, 0}, {260, buttonHeight});
    // Both answers close the popup, and both closers go in before the component for the same
    // reason as in the OK popup.
    ClosesPopup(yes, root);
    ClosesPopup(no, root);
    auto& popup = root.AddComponent<YesNoPopup>();
    popup.text = text;
    popup.yesButton = &yes;
    popup.noButton = &no;
    return root;
}

// Must run before any of these scenes is loaded by name. Nothing is built here; the names come
// from the popup classes, so registration and the code that opens a popup can share one constant.
void RegisterPopupScenes() {
    SceneManager::Register(MessageBoxPopup::SceneName, [](Scene&) { BuildMessagePopupScene(); });
    SceneManager::Register(WifiMessageBoxPopup::SceneName, [](Scene&) { BuildWifiMessagePopupScene(); });
    SceneManager::Register(LoadingPopup::SceneName, [](Scene&) { BuildLoadingPopupScene(); });
    SceneManager::Register(KidLockPopup::SceneName, [](Scene&) { BuildKidsLockPopupScene(); });
}
