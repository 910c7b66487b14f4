/*
 * Drives a slider, a toggle group, an input field, a dropdown and an animator, and checks both the
 * state they end in and what they report. The pointer and keyboard tests build boxes on a canvas,
 * subscribe to a callback that records into a local vector, run one frame, and then act by object
 * path or by a tap at coordinates. The recorded calls show that a change was announced the right
 * number of times. The animator test needs no canvas: after one frame it moves time by hand with
 * Advance, so the expected times can be worked out exactly.
 */
#include "WidgetFixture.h"

#include "engine/automation/PointerActions.h"
#include "engine/widgets/Animator.h"
#include "engine/widgets/Dropdown.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/Slider.h"
#include "engine/widgets/Text.h"
#include "engine/widgets/Toggle.h"
#include "engine/widgets/ToggleGroup.h"

#include <vector>

TEST_F(WidgetTest, SliderFollowsThePointerAcrossItsRectangle) {
    SceneObject& canvas = MakeCanvas("Canvas");
    SceneObject& bar = Box("Seek", canvas, 100, 100, 400, 40);
    SceneObject& fill = SceneObject::Create("Fill", &bar);
    fill.AddComponent<RectTransform>().Stretch();
    auto& slider = bar.AddComponent<Slider>();
    slider.fillRect = fill.GetComponent<RectTransform>();
    std::vector<float> seen;
    slider.onValueChanged.Add([&](float v) { seen.push_back(v); });
    Engine::RunFrame();

    // The bar runs from x = 100 to 500, so the drag goes from 300 to 400 and (400 - 100) / 400 =
    // 0.75; the fill is then 0.75 * 400 = 300 wide.
    ASSERT_TRUE(PointerActions::Drag("Canvas/Seek", 100, 0, 4).IsOk());  // from the middle to 3/4
    EXPECT_FLOAT_EQ(slider.Value(), 0.75f);
    // Press and release point give at least two values; how many come between them is left open.
    ASSERT_GE(seen.size(), 2u);
    EXPECT_FLOAT_EQ(seen.front(), 0.5f) << "the press itself sets the value";
    EXPECT_FLOAT_EQ(RectTransform::RectOf(fill).width, 300);
    // From the middle this ends at x = 800, well past the right edge at 500.
    ASSERT_TRUE(PointerActions::Drag("Canvas/Seek", 500, 0, 2).IsOk());
    EXPECT_FLOAT_EQ(slider.Value(), 1) << "clamped at the end";
}

TEST_F(WidgetTest, ToggleGroupKeepsOneOnUnlessSwitchOffIsAllowed) {
    SceneObject& canvas = MakeCanvas("Canvas");
    auto& group = canvas.AddComponent<ToggleGroup>();
    std::vector<Toggle*> toggles;
    std::vector<int> changes(3, 0);
    for (int i = 0; i < 3; ++i) {
        // The boxes start at x = 0, 100 and 200 and are 90 wide, so taps at 45 and 145 hit the
        // centres of the first two.
        auto& t = Box("T" + std::to_string(i), canvas, 100.0f * i, 0, 90, 90).AddComponent<Toggle>();
        // The index is captured by value because the loop variable is gone by the time the
        // callback runs.
        t.onValueChanged.Add([&changes, i](bool) { ++changes[static_cast<std::size_t>(i)]; });
        toggles.push_back(&t);
    }
    Engine::RunFrame();
    for (Toggle* t : toggles) t->SetGroup(&group);

    Tap(45, 45);
    Tap(145, 45);
    EXPECT_FALSE(toggles[0]->IsOn());
    EXPECT_TRUE(toggles[1]->IsOn());
    // The first toggle went on and was then put off by the second, which makes two changes; the
    // third was never touched.
    EXPECT_EQ(changes, (std::vector<int>{2, 1, 0}));
    Tap(145, 45);
    EXPECT_TRUE(toggles[1]->IsOn()) << "the only one on cannot be switched off";
    ASSERT_EQ(group.ActiveToggles().size(), 1u);
    EXPECT_EQ(group.ActiveToggles()[0], toggles[1]);

    // With this set, the same tap that was refused above leaves the group with none on.
    group.allowSwitchOff = true;
    Tap(145, 45);
    EXPECT_FALSE(group.AnyTogglesOn());
}

TEST_F(WidgetTest, InputFieldTypesDeletesWholeCharactersAndEndsTheEdit) {
    SceneObject& canvas = MakeCanvas("Canvas");
    SceneObject& box = Box("Search", canvas, 100, 100, 400, 60);
    SceneObject& label = SceneObject::Create("Label", &box);
    label.AddComponent<RectTransform>().Stretch();
    auto& field = box.AddComponent<InputField>();
    field.textComponent = &label.AddComponent<Text>();
    std::vector<std::string> ended;
    field.onEndEdit.Add([&](std::string text) { ended.push_back(text); });
    Box("Elsewhere", canvas, 700, 100, 100, 100);
    Engine::RunFrame();

    ASSERT_TRUE(PointerActions::Type("Canvas/Search", "caf\xC3\xA9 \xEB\x85\xB8").IsOk());  // "café 노"
    EXPECT_TRUE(field.IsFocused());
    // The key has to be down while a frame runs for the field to see it, so the release comes
    // after the frame.
    Input::PressKey(KeyCode::Backspace);
    Engine::RunFrame();
    Input::ReleaseKey(KeyCode::Backspace);
    EXPECT_EQ(field.GetText(), "caf\xC3\xA9 ") << "a three-byte character goes at once";
    Input::PressKey(KeyCode::Return);
    Engine::RunFrame();
    Input::ReleaseKey(KeyCode::Return);
    // A single entry shows that neither typing nor Backspace counted as the end of the edit.
    EXPECT_EQ(ended, (std::vector<std::string>{"caf\xC3\xA9 "}));

    // Typing again continues after the kept text, trailing space included.
    ASSERT_TRUE(PointerActions::Type("Canvas/Search", "x").IsOk());
    Tap(750, 150);  // a press elsewhere ends the edit too
    EXPECT_FALSE(field.IsFocused());
    EXPECT_EQ(ended.back(), "caf\xC3\xA9 x");
}

TEST_F(WidgetTest, DropdownOpensAListAndTakesTheChosenIndex) {
    SceneObject& canvas = MakeCanvas("Canvas");
    SceneObject& box = Box("Filter", canvas, 100, 100, 300, 60);
    auto& dropdown = box.AddComponent<Dropdown>();
    dropdown.options = {"Newest", "Most viewed", "Favourites"};
    std::vector<int> seen;
    dropdown.onValueChanged.Add([&](int v) { seen.push_back(v); });
    Engine::RunFrame();

    ASSERT_TRUE(PointerActions::Click("Canvas/Filter").IsOk());
    EXPECT_TRUE(dropdown.IsExpanded());
    // The open list is addressed from a root of its own, not below the canvas. Items count from 0,
    // so Item 2 is "Favourites".
    ASSERT_TRUE(PointerActions::Click("Filter List/Items/Item 2").IsOk());
    EXPECT_EQ(dropdown.Value(), 2);
    EXPECT_FALSE(dropdown.IsExpanded());
    ASSERT_TRUE(PointerActions::Click("Canvas/Filter").IsOk());
    Tap(1000, 600);  // outside the list: closes unchanged
    EXPECT_FALSE(dropdown.IsExpanded());
    // One entry for two openings: closing without a choice reports nothing.
    EXPECT_EQ(seen, (std::vector<int>{2}));
}

TEST_F(WidgetTest, AnimatorTransitionsOnBoolParametersWithNormalizedTime) {
    SceneObject& object = SceneObject::Create("Menu");
    auto& animator = object.AddComponent<Animator>();
    // Starts outside the 0 to 1 range of the callback, so a callback that never ran cannot pass
    // for a real value.
    float shown = -1;
    animator.states = {{"Hidden", 0.5f, false, {}}, {"Open", 0.5f, false, [&](float t) { shown = t; }}};
    animator.transitions = {{"Hidden", "Open", {{"isOpen", true}}, 0.25f}, {"Open", "Hidden", {{"isOpen", false}}, 0}};
    animator.parameters = {{"isOpen", false}};
    Engine::RunFrame();
    EXPECT_TRUE(animator.GetCurrentAnimatorStateInfo(0).IsName("Hidden"));

    animator.SetBool("isOpen", true);
    // This step only starts the transition and its 0.1 s is not counted towards it. The next two
    // steps bring 0.2 s and then 0.3 s, which passes the 0.25 s length.
    animator.Advance(0.1f);
    EXPECT_TRUE(animator.IsInTransition(0));
    EXPECT_TRUE(animator.GetNextAnimatorStateInfo(0).IsName("Open"));
    animator.Advance(0.2f);
    EXPECT_TRUE(animator.IsInTransition(0)) << "0.2 s of a 0.25 s transition";
    animator.Advance(0.1f);
    EXPECT_FALSE(animator.IsInTransition(0));
    EXPECT_TRUE(animator.GetCurrentAnimatorStateInfo(0).IsName("Open"));
    EXPECT_NEAR(animator.GetCurrentAnimatorStateInfo(0).normalizedTime, 0.3f / 0.5f, 1e-4)
        << "the destination ran during the transition";
    EXPECT_NEAR(shown, 0.6f, 1e-4);
    // The state has now run 1.3 s of its 0.5 s, a normalized time of 2.6, while the callback is
    // held at 1.
    animator.Advance(1.0f);
    EXPECT_GT(animator.GetCurrentAnimatorStateInfo(0).normalizedTime, 1.0f) << "a finished state keeps counting";
    EXPECT_FLOAT_EQ(shown, 1) << "but shows its last frame";

    animator.SetBool("noSuchParameter", true);  // reported, ignored
    animator.SetBool("isOpen", false);
    animator.Advance(0.01f);
    EXPECT_TRUE(animator.GetCurrentAnimatorStateInfo(0).IsName("Hidden")) << "a transition of no length is immediate";
}
