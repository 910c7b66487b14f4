/*
 * Builds the video player's whole screen in code: the video, an invisible touch area, and two bars
 * of controls with their animations. Small helpers each make one kind of node, and
 * BuildPlayerCanvas puts them together under a root that is switched off meanwhile. The behaviour
 * components are added last and receive their settings before the root is switched on. The scene
 * tree holds the objects; the returned struct gives the caller pointers to the parts it needs.
 */
#include "songs/PlayerCanvas.h"

#include "engine/core/SceneObject.h"
#include "engine/media/AudioSource.h"
#include "engine/media/GeneratedSounds.h"
#include "engine/media/VideoImage.h"
#include "engine/media/VideoPlayer.h"
#include "engine/widgets/Animator.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Canvas.h"
#include "engine/widgets/EventTrigger.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/RectTransform.h"
#include "engine/widgets/Slider.h"
#include "engine/widgets/Text.h"
#include "engine/widgets/Toggle.h"
#include "songs/CatalogueTexts.h"
#include "songs/VideoController.h"
#include "songs/VideoFader.h"
#include "songs/VideoSetter.h"
#include "songs/VideoSlider.h"
#include "songs/VideoTouch.h"
#include "ui/BackButtonKeyBinding.h"
#include "ui/PlayButtonSound.h"

#include <string>

namespace {
// Reference units (1280x720): a button a small child can hit, and the bars that hold them.
constexpr float buttonSize = 112;
// Both bar heights serve twice, as the size of the bar and as the distance it slides, so a hidden
// bar is just out of the screen.
constexpr float underBarHeight = 150;
constexpr float aboveBarHeight = 128;
constexpr float seekBarHeight = 56;
// Larger than the seek bar, so the handle stands out by 14 units above and below it.
constexpr float seekHandleSize = 84;
constexpr float edge = 20;
constexpr float timeWidth = 130;
// Length of each state below, for the sliding bars and for the change of video size.
constexpr float showSeconds = 0.3f;
constexpr Color barColor{0, 0, 0, 0.55f};
constexpr Color buttonColor{1.0f, 0.78f, 0.2f, 1};
constexpr Color textColor{1, 1, 1, 1};

// Hands the new node's rectangle back through `rect`, overwriting what the caller had there; one
// pointer can therefore serve several nodes in turn, if each is placed before the next is made.
SceneObject& Node(const std::string& name, SceneObject* parent, RectTransform*& rect) {
    SceneObject& object = SceneObject::Create(name, parent);
    rect = &object.AddComponent<RectTransform>();
    return object;
}

Text& Label(const std::string& name, SceneObject& parent, float fontSize, TextAnchor alignment, RectTransform*& rect) {
    auto& text = Node(name, &parent, rect).AddComponent<Text>();
    text.fontSize = fontSize;
    text.color = textColor;
    text.alignment = alignment;
    // Lets a text run past its rectangle sideways instead of being wrapped.
    text.horizontalOverflow = HorizontalWrapMode::Overflow;
    return text;
}

// A bar along the bottom (y = 1) or the top (y = 0) edge that slides out of the screen by its own
// height when hidden.
RectTransform& Bar(const std::string& name, SceneObject& parent, float y, float height) {
    RectTransform* rect = nullptr;
    SceneObject& bar = Node(name, &parent, rect);
    rect->anchorMin = {0, y};
    rect->anchorMax = {1, y};
    rect->pivot = {0.5f, y};
    rect->sizeDelta = {0, height};
    bar.AddComponent<Image>().color = barColor;
    return *rect;
}

Button& RoundButton(const std::string& name, SceneObject& parent, Vector2 anchor, Vector2 position) {
    RectTransform* rect = nullptr;
    SceneObject& object = Node(name, &parent, rect);
    rect->Place(anchor, position, {buttonSize, buttonSize});
    auto& image = object.AddComponent<Image>();
    image.color = buttonColor;
    // Half the side, 56 of 112, makes the square a circle.
    image.cornerRadius = buttonSize / 2;
    Button& button = object.AddComponent<Button>();
    object.AddComponent<PlayButtonSound>().audioClip = GeneratedSounds::Click();
    return button;
}

void SeekBar(SceneObject& underBar) {
    RectTransform* rect = nullptr;
    SceneObject& bar = Node("SeekBar", &underBar, rect);
    // Space for the button, the time and the gaps on this side: 20 + 112 + 20 + 130 = 282. The
    // other side holds the auto-play toggle and the total time, which need the same.
    const float left = edge + buttonSize + edge + timeWidth;
    const float right = edge + buttonSize + edge + timeWidth;
    rect->anchorMin = {0, 0.5f};
    rect->anchorMax = {1, 0.5f};
    // The anchors span the under bar, so the size is what is taken off its width: at 1280 units,
    // 1280 - 564 leaves 716.
    rect->sizeDelta = {-(left + right), seekBarHeight};
    // Half the difference of the two sides moves the middle to where the free space is; with equal
    // sides it is 0.
    rect->anchoredPosition = {(left - right) / 2, 0};
    auto& track = bar.AddComponent<Image>();
    track.color = Color{1, 1, 1, 0.35f};
    track.cornerRadius = seekBarHeight / 2;

    RectTransform* fillRect = nullptr;
    auto& fill = Node("Fill", &bar, fillRect).AddComponent<Image>();
    fillRect->Stretch();
    fill.color = buttonColor;
    fill.cornerRadius = seekBarHeight / 2;
    // The fill and the handle let touches through to the track, which carries the slider and the
    // event trigger.
    fill.raycastTarget = false;
    RectTransform* handleRect = nullptr;
    auto& handle = Node("Handle", &bar, handleRect).AddComponent<Image>();
    handleRect->Place({0, 0.5f}, {0, 0}, {seekHandleSize, seekHandleSize});
    handle.color = textColor;
    handle.cornerRadius = seekHandleSize / 2;
    handle.raycastTarget = false;

    // The slider first: it takes the finger's place before the seek bar reads it.
    auto& slider = bar.AddComponent<Slider>();
    slider.fillRect = fillRect;
    slider.handleRect = handleRect;
    bar.AddComponent<EventTrigger>();
}

Toggle& AutoPlayToggle(SceneObject& parent, bool isOn) {
    RectTransform* rect = nullptr;
    SceneObject& object = Node("AutoPlayToggle", &parent, rect);
    rect->Place({1, 0.5f}, {-edge, 0}, {buttonSize, buttonSize});
    auto& back = object.AddComponent<Image>();
    back.color = Color{1, 1, 1, 0.35f};
    back.cornerRadius = 24;
    RectTransform* checkRect = nullptr;
    SceneObject& check = Node("Checkmark", &object, checkRect);
    // An inset of 16 on each side leaves a mark of 80 by 80 in the 112-unit square, so the pale
    // background stays visible around it.
    checkRect->Stretch(16, 16, 16, 16);
    auto& mark = check.AddComponent<Image>();
    mark.color = buttonColor;
    mark.cornerRadius = 16;
    mark.raycastTarget = false;
    RectTransform* labelRect = nullptr;
    Label("Label", object, 22, TextAnchor::MiddleCenter, labelRect).text = CatalogueTexts::Text(CatalogueTexts::AutoPlay);
    labelRect->Stretch();
    auto& toggle = object.AddComponent<Toggle>();
    toggle.graphic = &mark;
    // Set once the mark is the toggle's graphic, and before anyone listens, so the starting value
    // is not taken for a tap.
    toggle.SetIsOn(isOn);
    return toggle;
}

// Shown: the bars in place; hidden: each slid out by its height. Each state is the slide itself,
// so a state's normalized time below 1 means the controls are still moving.
void ControlsAnimation(Animator& animator, RectTransform& under, RectTransform& above) {
    // `hidden` runs from 0, in place, to 1, out of the screen. Since y grows downwards here, the
    // under bar moves by plus and the above bar by minus its height: 0.5 gives 75 and -64. The
    // closure refers to the two rectangles in the scene tree, not to locals, so the states can
    // keep copies of it after this function returns.
    auto place = [&under, &above](float hidden) {
        under.anchoredPosition = {0, hidden * underBarHeight};
        above.anchoredPosition = {0, -hidden * aboveBarHeight};
    };
    // Has to agree with the first state, or the controls would start sliding in at once.
    animator.parameters["isOn"] = false;
    // They start out of the screen rather than sliding out of it.
    animator.states = {{"Hidden", showSeconds, false, [place](float) { place(1); }},
                       {"Hide", showSeconds, false, [place](float t) { place(t); }},
                       {"Show", showSeconds, false, [place](float t) { place(1 - t); }}};
    // No transition leads back to "Hidden": after the first showing the controls go between "Show"
    // and "Hide", which ends in the same place.
    animator.transitions = {{"Hidden", "Show", {{"isOn", true}}, 0},
                            {"Hide", "Show", {{"isOn", true}}, 0},
                            {"Show", "Hide", {{"isOn", false}}, 0}};
}

// Big: the video fills the screen; small: it sits in the middle at half size.
void SizeAnimation(Animator& animator, RectTransform& video) {
    // A full share takes a quarter off each side: 320 and 180 of 1280 by 720, which leaves 640 by
    // 360 in the middle.
    auto inset = [&video](float share) {
        video.Stretch(share * RectTransform::referenceWidth / 4, share * RectTransform::referenceHeight / 4,
                      share * RectTransform::referenceWidth / 4, share * RectTransform::referenceHeight / 4);
    };
    animator.parameters["isBig"] = true;
    // "Big" ignores its time, so the video fills the screen at once, while "Small" shrinks it
    // gradually.
    animator.states = {{"Big", showSeconds, false, [inset](float t) { inset(0); (void)t; }},
                       {"Small", showSeconds, false, [inset](float t) { inset(t); }}};
    animator.transitions = {{"Big", "Small", {{"isBig", false}}, 0}, {"Small", "Big", {{"isBig", true}}, 0}};
}
}  // namespace

PlayerCanvas BuildPlayerCanvas(SceneObject* parent, const PlayerCanvasSettings& settings) {
    PlayerCanvas parts;
    RectTransform* rect = nullptr;
    SceneObject& root = Node("PlayerCanvas", parent, rect);
    // Built switched off, so every component is created once the whole tree exists.
    root.SetActive(false);
    rect->Stretch();
    root.AddComponent<Canvas>().sortingOrder = settings.sortingOrder;
    parts.root = &root;

    RectTransform* videoRect = nullptr;
    SceneObject& video = Node("Video", &root, videoRect);
    videoRect->Stretch();
    video.AddComponent<VideoImage>();
    video.AddComponent<AudioSource>().playOnAwake = false;
    parts.player = &video.AddComponent<VideoPlayer>();

    RectTransform* touchRect = nullptr;
    SceneObject& touch = Node("VideoTouch", &root, touchRect);
    touchRect->Stretch();
    touch.AddComponent<Image>().color = Color{0, 0, 0, 0};  // invisible, but it takes the taps

    RectTransform* controlsRect = nullptr;
    SceneObject& controls = Node("Controls", &root, controlsRect);
    controlsRect->Stretch();
    RectTransform& under = Bar("UnderBar", controls, 1, underBarHeight);
    RectTransform& above = Bar("AboveTap", controls, 0, aboveBarHeight);
    SceneObject& underBar = under.Object();
    SceneObject& aboveBar = above.Object();

    Button& play = RoundButton("PlayButton", underBar, {0, 0.5f}, {edge, 0});
    RectTransform* timeRect = nullptr;
    Label("remainTime", underBar, 34, TextAnchor::MiddleCenter, timeRect).text = "00:00";
    timeRect->Place({0, 0.5f}, {edge + buttonSize + edge, 0}, {timeWidth, 60});
    SeekBar(underBar);
    Label("allTime", underBar, 34, TextAnchor::MiddleCenter, timeRect).text = "00:00";
    // `timeRect` now belongs to the second label, so this places the total time and leaves the
    // first label where it was.
    timeRect->Place({1, 0.5f}, {-(edge + buttonSize + edge), 0}, {timeWidth, 60});
    parts.autoPlayToggle = &AutoPlayToggle(underBar, settings.autoPlayOn);

    Button& back = RoundButton("BackButton", aboveBar, {0, 0.5f}, {edge, 0});
    // The back key closes the player while it is shown (VideoController::BindBackKey).
    back.Object().AddComponent<BackButtonKeyBinding>().SetEnabled(false);
    RectTransform* arrowRect = nullptr;
    Label("Arrow", back.Object(), 56, TextAnchor::MiddleCenter, arrowRect).text = "<";
    arrowRect->Stretch();
    RectTransform* titleRect = nullptr;
    Label("Title", aboveBar, 44, TextAnchor::MiddleLeft, titleRect);
    // The left inset is 20 + 112 + 40 = 172, which keeps the title clear of the back button.
    titleRect->Stretch(edge + buttonSize + edge * 2, 0, edge, 0);

    // The two animators sit on different objects and have their own parameters, so the bars can
    // slide whatever the video's size is doing.
    ControlsAnimation(controls.AddComponent<Animator>(), under, above);
    SizeAnimation(root.AddComponent<Animator>(), *videoRect);

    // The controller before the parts that look it up.
    parts.controller = &controls.AddComponent<VideoController>();
    parts.controller->sPlay = settings.playSprite;
    parts.controller->sStop = settings.pauseSprite;
    // The button's listener needs a pointer of its own: `parts` is a local that ends with this
    // function.
    VideoController* controller = parts.controller;
    play.onClick.Add([controller] { controller->ClickPlayButton(); });
    // Found by the name SeekBar gave it, so that call has to come first and the two names must
    // stay equal.
    parts.slider = &underBar.Find("SeekBar")->AddComponent<VideoSlider>();
    parts.setter = &video.AddComponent<VideoSetter>();
    // The setter's references are filled in while the root is still off, so they are there when
    // its creation runs.
    parts.setter->autoPlayToggle = parts.autoPlayToggle;
    parts.setter->mainMenuCanvs = settings.mainMenuCanvas;
    parts.setter->coveredWhilePlaying = settings.coveredWhilePlaying;
    parts.setter->autoplaySongs = settings.autoplaySongs;
    video.AddComponent<VideoFader>();
    parts.touch = &touch.AddComponent<VideoTouch>();

    // Switching on creates the components, so anything they look up or read at creation has to be
    // in place above this line.
    root.SetActive(true);
    return parts;
}
