#include "scenes/IntroScene.h"

#include "app/IntroManager.h"
#include "app/IntroVideo.h"
#include "bundles/Resources.h"
#include "engine/core/Camera.h"
#include "engine/core/SceneObject.h"
#include "engine/media/AudioListener.h"
#include "engine/media/AudioSource.h"
#include "engine/media/GeneratedSounds.h"
#include "engine/media/VideoImage.h"
#include "engine/media/VideoPlayer.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Canvas.h"
#include "engine/widgets/EventSystem.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/RectTransform.h"
#include "engine/widgets/Text.h"
#include "scenes/SceneNodes.h"
#include "ui/LoadingIndicator.h"
#include "ui/PlayButtonSound.h"

namespace {
using SceneNodes::Face;
using SceneNodes::Node;
// Bright, friendly colours: a sunny sky behind the video, a green "go" button, an orange bar on a cream track.
constexpr Color sky{0.55f, 0.82f, 1.0f, 1};
constexpr Color goGreen = SceneNodes::green;
constexpr Color track = SceneNodes::cream;
constexpr Color barOrange{1.0f, 0.6f, 0.2f, 1};
using SceneNodes::white;

Image& Shape(SceneObject& parent, const std::string& name, Color color, Vector2 anchor, Vector2 position, Vector2 size,
             float cornerRadius) {
    RectTransform* rect = nullptr;
    SceneObject& object = Node(name, &parent, rect);
    rect->Place(anchor, position, size);
    auto& image = Face(object, color, cornerRadius);
    image.raycastTarget = false;
    return image;
}

Text& Glyph(SceneObject& parent, const std::string& name, const std::string& text, float size, Color color,
            Vector2 anchor, Vector2 position, Vector2 box) {
    RectTransform* rect = nullptr;
    SceneObject& object = Node(name, &parent, rect);
    rect->Place(anchor, position, box);
    auto& label = object.AddComponent<Text>();
    label.text = text;
    label.fontSize = size;
    label.color = color;
    label.alignment = TextAnchor::MiddleCenter;
    return label;
}

// The intro clip, full screen (fitted, the sky shows around it), played once with its sound. Without
// the clip among the built-in resources the sky stays and the intro goes on as ever.
SceneObject& VideoScreen(SceneObject& canvas) {
    RectTransform* rect = nullptr;
    SceneObject& video = Node("IntroVideo", &canvas, rect);
    video.SetActive(false);  // wired before it wakes: the intro video subscribes when enabled
    rect->Stretch();
    video.AddComponent<VideoImage>().raycastTarget = false;
    auto& player = video.AddComponent<VideoPlayer>();
    auto& sound = video.AddComponent<AudioSource>();
    sound.playOnAwake = false;
    player.targetAudioSource = &sound;
    player.SetClip(Resources::Load<VideoClip>(IntroVideoClipPath()));
    video.AddComponent<IntroVideo>().videoPlayer = &player;
    video.SetActive(true);
    return video;
}

// The loading bar: a cream track, an orange fill growing from the left.
SceneObject& LoadingGroup(SceneObject& canvas, Image*& bar) {
    RectTransform* rect = nullptr;
    SceneObject& group = Node("Loading", &canvas, rect);
    rect->Place({0.5f, 1}, {0, -90}, {760, 56});
    Shape(group, "Track", track, {0.5f, 0.5f}, {0, 0}, {760, 56}, 28);
    bar = &Shape(group, "LoadingBar", barOrange, {0.5f, 0.5f}, {0, 0}, {736, 36}, 18);
    bar->type = ImageType::Filled;
    bar->fillMethod = FillMethod::Horizontal;
    bar->fillOrigin = static_cast<int>(OriginHorizontal::Left);
    bar->fillAmount = 0;
    return group;
}

// Three dots lighting in turn: the "connecting" sign of later intros (no words needed).
SceneObject& ConnectingDots(SceneObject& canvas) {
    RectTransform* rect = nullptr;
    SceneObject& group = Node("ConnectLoading", &canvas, rect);
    rect->Place({0.5f, 1}, {0, -110}, {300, 80});
    auto& indicator = group.AddComponent<LoadingIndicator>();
    for (int i = 0; i < 3; ++i)
        indicator.dots.emplace_back(
            &Shape(group, "Dot" + std::to_string(i), white, {0.5f, 0.5f}, {-100.0f + 100.0f * static_cast<float>(i), 0}, {64, 64}, 32));
    return group;
}

// A big round green "play" button in the middle of the screen: a child's thumb finds it at once.
SceneObject& TapToStartButton(SceneObject& canvas, IntroManager& manager) {
    RectTransform* rect = nullptr;
    SceneObject& object = Node("TaptoStart", &canvas, rect);
    rect->Place({0.5f, 0.5f}, {0, -40}, {300, 300});
    auto& rim = object.AddComponent<Image>();  // the press area: the whole round button
    rim.color = white;
    rim.cornerRadius = 150;
    Shape(object, "Face", goGreen, {0.5f, 0.5f}, {0, 0}, {270, 270}, 135);
    Glyph(object, "Play", "\u25B6", 150, white, {0.5f, 0.5f}, {14, 0}, {240, 240});
    auto& button = object.AddComponent<Button>();
    object.AddComponent<PlayButtonSound>().audioClip = GeneratedSounds::Click();
    button.onClick.Add(static_cast<CommonIntroManager*>(&manager), &CommonIntroManager::OnclickTaptoStart);
    return object;
}
}  // namespace

std::vector<std::string> IntroPreloadResourceNames() { return {"thumbnailatlas"}; }

std::string IntroVideoClipPath() { return "Intro/IntroVideo"; }

void BuildIntroScene() {
    auto& cameraObject = SceneObject::Create("Main Camera");
    cameraObject.AddComponent<Camera>().backgroundColor = sky;
    cameraObject.AddComponent<AudioListener>();
    SceneObject::Create("EventSystem").AddComponent<EventSystem>();

    RectTransform* rect = nullptr;
    SceneObject& canvas = Node("IntroCanvas", nullptr, rect);
    rect->Stretch();
    canvas.AddComponent<Canvas>();
    SceneObject& video = VideoScreen(canvas);
    Image* bar = nullptr;
    SceneObject& loading = LoadingGroup(canvas, bar);
    SceneObject& connecting = ConnectingDots(canvas);

    // The manager goes on an inactive object and is set up before it wakes: its creation step
    // shows and hides the groups it is handed.
    SceneObject& managerObject = SceneObject::Create("IntroManager");
    managerObject.SetActive(false);
    auto& manager = managerObject.AddComponent<IntroManager>();
    SceneObject& tap = TapToStartButton(canvas, manager);
    manager.videoObj = &video;
    manager.loadingObj = &loading;
    manager.connectLoadingObj = &connecting;
    manager.taptoStart = &tap;
    manager.loadingBar = bar;
    manager.preloadResourceNames = IntroPreloadResourceNames();
    managerObject.SetActive(true);
}
