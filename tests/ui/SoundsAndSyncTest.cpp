/*
 * Checks when interface sounds overlap, stay silent or keep playing, and that values can be set
 * without running listeners. The click tests tap one button through Input and count the mixer's
 * voices, with and without an AudioSource beside the SoundManager. The toggle test follows one
 * source shared by two toggles. The last test hangs a single counter on several kinds of widget,
 * so one number shows whether any listener ran.
 */
#include "PopupFixture.h"

#include "engine/core/Lifecycle.h"
#include "engine/media/AudioSource.h"
#include "engine/media/GeneratedSounds.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Canvas.h"
#include "engine/widgets/Dropdown.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/RectTransform.h"
#include "engine/widgets/Slider.h"
#include "engine/widgets/Toggle.h"
#include "engine/widgets/ToggleGroup.h"
#include "ui/AddThisAudioToAllToggles.h"
#include "ui/PlayButtonSound.h"
#include "ui/SoundManager.h"
#include "ui/UIEventSyncExtension.h"

#include <cmath>

namespace {
// Builds a full-size canvas whose button covers 200x100 from the origin, so QuickTap at (100, 50)
// lands on its centre. The button comes back through the pointer argument, which must not be null.
// Both callers run a frame before they tap.
SceneObject& CanvasWithButton(Button** button) {
    Lifecycle::Deferral asInASceneBuild;  // settings are in place before the components are created
    SceneObject& canvas = SceneObject::Create("Canvas");
    canvas.AddComponent<Canvas>();
    canvas.AddComponent<RectTransform>().Stretch();
    SceneObject& object = SceneObject::Create("Button", &canvas);
    object.AddComponent<RectTransform>().Place({0, 0}, {0, 0}, {200, 100});
    object.AddComponent<Image>();
    *button = &object.AddComponent<Button>();
    object.AddComponent<PlayButtonSound>().audioClip = GeneratedSounds::Click();
    return canvas;
}

// A press and a release seen by the same frame: the quickest tap there is.
void QuickTap() {
    Input::PointerDown(100, 50);
    Input::PointerUp(100, 50);
    Engine::RunFrame();
}
}  // namespace

TEST_F(PopupTest, ButtonClicksInQuickSuccessionOverlapTheirSounds) {
    SceneObject& manager = SceneObject::Create("AppManager");
    // The source sits on the same object as the SoundManager; the next test leaves it out and
    // IsReady stays false.
    manager.AddComponent<AudioSource>();
    manager.AddComponent<SoundManager>();
    Button* button = nullptr;
    CanvasWithButton(&button);
    Engine::RunFrame();
    ASSERT_TRUE(SoundManager::IsReady());

    int clicks = 0;
    button->onClick.Add([&] { ++clicks; });
    // The taps fall in consecutive frames, 1/60 s apart, so the first sound is still playing when
    // the second starts.
    QuickTap();
    QuickTap();
    Engine::RunFrame();
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(AudioOutput::Mixer().ActiveVoices(), 2) << "the second click does not cut the first";
    // Thirty frames are half a second at the fixed step, by which time both voices must have ended
    // by themselves.
    Engine::RunFrames(30);
    EXPECT_EQ(AudioOutput::Mixer().ActiveVoices(), 0);
}

TEST_F(PopupTest, WithoutAnAudioSourceClicksAreSilentAndNothingFails) {
    SceneObject::Create("AppManager").AddComponent<SoundManager>();
    Button* button = nullptr;
    CanvasWithButton(&button);
    int clicks = 0;
    button->onClick.Add([&] { ++clicks; });
    Engine::RunFrame();
    EXPECT_FALSE(SoundManager::IsReady());
    QuickTap();
    // Play and Stop are also called directly, since a caller may use them without a button and
    // must not need to check IsReady first.
    SoundManager::Play(GeneratedSounds::Toggle());
    SoundManager::Stop();
    Engine::RunFrame();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(AudioOutput::Mixer().ActiveVoices(), 0);
}

TEST_F(PopupTest, ToggleSoundDoesNotRestartWhilePlaying) {
    SceneObject& canvas = SceneObject::Create("Canvas");
    canvas.AddComponent<Canvas>();
    std::vector<Toggle*> toggles;
    for (int i = 0; i < 2; ++i) toggles.push_back(&SceneObject::Create("T" + std::to_string(i), &canvas).AddComponent<Toggle>());
    toggles[1]->Object().SetActive(false);  // hidden toggles get the sound too
    SceneObject& sounds = SceneObject::Create("ToggleSound");
    auto& source = sounds.AddComponent<AudioSource>();
    // Only a toggle change may start the source; a start on awake would spoil the voice count and
    // the timing below.
    source.playOnAwake = false;
    source.SetClip(GeneratedSounds::Toggle());
    auto& adder = sounds.AddComponent<AddThisAudioToAllToggles>();
    Engine::RunFrame();
    EXPECT_FALSE(adder.IsEnabled()) << "its work is done before the first frame";

    toggles[0]->SetIsOn(true);
    const auto started = Time::FrameCount();
    Engine::RunFrames(2);
    // This change comes two frames after the first, while the sound still plays; a second
    // overlapping voice would make the count 2.
    toggles[1]->SetIsOn(true);
    Engine::RunFrame();
    EXPECT_EQ(AudioOutput::Mixer().ActiveVoices(), 1);
    ASSERT_TRUE(Engine::RunUntil([&] { return !source.IsPlaying(); }, 60));
    const double length = GeneratedSounds::Toggle()->Length();
    // Seconds times 60 gives frames, rounded up, plus two frames of slack: a clip of 0.25 s would
    // be allowed 15 + 2 = 17 frames.
    EXPECT_LE(static_cast<double>(Time::FrameCount() - started), std::ceil(length * 60) + 2)
        << "it ended one length after the first change, so the second did not restart it";
    toggles[0]->SetIsOn(false);
    Engine::RunFrame();
    EXPECT_TRUE(source.IsPlaying()) << "once it has ended, a change plays it again";
}

TEST_F(PopupTest, SyncExtensionSetsEveryFormWithoutRunningListeners) {
    SceneObject& root = SceneObject::Create("Root");
    auto& slider = SceneObject::Create("Slider", &root).AddComponent<Slider>();
    auto& toggle = SceneObject::Create("Heart", &root).AddComponent<Toggle>();
    auto& field = SceneObject::Create("Field", &root).AddComponent<InputField>();
    auto& dropdown = SceneObject::Create("Dropdown", &root).AddComponent<Dropdown>();
    // Three options make index 2, set below, a valid choice.
    dropdown.options = {"a", "b", "c"};
    auto& group = root.AddComponent<ToggleGroup>();
    group.allowSwitchOff = false;
    std::vector<Toggle*> grouped;
    for (int i = 0; i < 3; ++i) {
        auto& t = SceneObject::Create("G" + std::to_string(i), &root).AddComponent<Toggle>();
        t.SetGroup(&group);
        grouped.push_back(&t);
    }
    // Switched on before the listeners are added, so it is not counted, and it gives the group
    // call below a toggle to switch off.
    grouped[1]->SetIsOn(true);
    int heard = 0;
    slider.onValueChanged.Add([&](float) { ++heard; });
    toggle.onValueChanged.Add([&](bool) { ++heard; });
    field.onValueChanged.Add([&](std::string) { ++heard; });
    dropdown.onValueChanged.Add([&](int) { ++heard; });
    for (Toggle* t : grouped) t->onValueChanged.Add([&](bool) { ++heard; });
    Engine::RunFrame();

    UIEventSyncExtension::SetValue(slider, 0.4f);
    UIEventSyncExtension::SetValue(toggle, true);
    UIEventSyncExtension::SetValue(field, "hello");
    UIEventSyncExtension::SetValue(dropdown, 2);
    UIEventSyncExtension::SetValue(group, false);
    EXPECT_EQ(heard, 0);
    EXPECT_FLOAT_EQ(slider.Value(), 0.4f);
    EXPECT_TRUE(toggle.IsOn());
    EXPECT_EQ(field.GetText(), "hello");
    EXPECT_EQ(dropdown.Value(), 2);
    EXPECT_FALSE(group.AnyTogglesOn()) << "even a group that allows no switch-off";

    // The listeners are back in place afterwards.
    slider.SetValue(0.9f);
    toggle.SetIsOn(false);
    field.SetText("bye");
    dropdown.SetValue(0);
    grouped[0]->SetIsOn(true);
    // Each call above changes its value: the slider from 0.4 to 0.9, the toggle from on to off,
    // the field from hello to bye, the dropdown from 2 to 0. The group had no toggle on, so
    // switching on the first turns no other off and adds one call, not two: five in all.
    EXPECT_EQ(heard, 5);
}
