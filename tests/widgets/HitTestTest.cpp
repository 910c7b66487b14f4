/*
 * Sends presses, moves and releases at fixed points and checks which button counts a click, where
 * scrolled content comes to rest and which tint a button shows. Each test lays out its boxes and
 * runs a frame before the first input. Drags run a frame after every step, so the widgets see the
 * movement spread over time and not as one jump.
 */
#include "WidgetFixture.h"

#include "engine/widgets/Button.h"
#include "engine/widgets/ScrollView.h"
#include "engine/widgets/UiTree.h"

namespace {
// The listener keeps a reference to count, so the counter must stay alive as long as the button
// can be clicked.
Button& ClickCounter(SceneObject& object, int& count) {
    auto& button = object.AddComponent<Button>();
    button.onClick.Add([&count] { ++count; });
    return button;
}
}  // namespace

TEST_F(WidgetTest, ThePressGoesToTheTopmostTargetOnlyOfActiveEnabledCanvases) {
    SceneObject& low = MakeCanvas("Low", 0);
    SceneObject& high = MakeCanvas("High", 5);
    int under = 0, over = 0, top = 0;
    ClickCounter(Box("Under", low, 100, 100, 200, 200), under);
    ClickCounter(Box("Over", low, 150, 150, 200, 200), over);  // later sibling: drawn on top
    // The boxes span 100-300, 150-350 and 280-380 on both axes, so (120, 120) meets Under alone,
    // (200, 200) meets Under and Over, and (300, 300) meets Over and Top.
    SceneObject& topBox = Box("Top", high, 280, 280, 100, 100);
    ClickCounter(topBox, top);
    Engine::RunFrame();

    Tap(120, 120);  // only Under is there
    Tap(200, 200);  // Under and Over overlap: the later sibling wins
    Tap(300, 300);  // Over and Top: the higher canvas wins although created... first in its scene order
    EXPECT_EQ(under, 1);
    EXPECT_EQ(over, 1);
    EXPECT_EQ(top, 1);

    // From here Top is taken out of the hit test in three ways, each undone before the next, and
    // every tap at (300, 300) must fall through to Over.
    high.GetComponent<Canvas>()->SetEnabled(false);
    Tap(300, 300);
    EXPECT_EQ(over, 2) << "a disabled canvas takes no press";
    high.GetComponent<Canvas>()->SetEnabled(true);
    topBox.SetActive(false);
    Tap(300, 300);
    EXPECT_EQ(over, 3) << "an inactive object takes no press";
    topBox.SetActive(true);
    topBox.GetComponent<Image>()->raycastTarget = false;
    Tap(300, 300);
    EXPECT_EQ(over, 4) << "a graphic that is no raycast target lets the press through";
    EXPECT_EQ(top, 1);
}

TEST_F(WidgetTest, AClickNeedsTheReleaseOverTheSameButtonAndNoDragTakenElsewhere) {
    SceneObject& canvas = MakeCanvas("Canvas");
    int a = 0, b = 0;
    ClickCounter(Box("A", canvas, 0, 0, 100, 100), a);
    ClickCounter(Box("B", canvas, 200, 0, 100, 100), b);
    Engine::RunFrame();
    Input::PointerDown(50, 50);
    Engine::RunFrame();
    // The press began on A and ends on B, which spans x 200-300; neither may count it.
    Input::PointerUp(250, 50);
    Engine::RunFrame();
    EXPECT_EQ(a + b, 0);

    // A button inside a scroll view: dragging scrolls and does not press the button.
    SceneObject& view = Box("View", canvas, 0, 300, 400, 200);
    SceneObject& content = SceneObject::Create("Content", &view);
    // Content 1200 wide in a view of 400 can scroll by 800, so the drag of 100 below meets no
    // limit.
    content.AddComponent<RectTransform>().Place({0, 0}, {0, 0}, {1200, 200});
    auto& scroll = view.AddComponent<ScrollView>();
    scroll.content = content.GetComponent<RectTransform>();
    scroll.inertia = false;
    int inside = 0;
    // With the view at y = 300, Thumb covers x 100-200 and y 350-450 on the canvas, and the press
    // at (150, 400) hits its centre.
    ClickCounter(Box("Thumb", content, 100, 50, 100, 100), inside);
    Engine::RunFrame();
    Input::PointerDown(150, 400);
    Engine::RunFrame();
    for (int i = 1; i <= 5; ++i) {
        Input::PointerMove(150 - 20.0f * i, 400);
        Engine::RunFrame();
    }
    // Thumb has moved along with the content to x 0-100, so the release is still over it; the
    // click is dropped because of the drag, not because of where the pointer ended.
    Input::PointerUp(50, 400);
    Engine::RunFrame();
    EXPECT_EQ(inside, 0);
    EXPECT_EQ(scroll.ContentPosition().x, -100);
    // The content is at -100, so this taps x = 50, the new centre of Thumb.
    Tap(scroll.ContentPosition().x + 150, 400);
    EXPECT_EQ(inside, 1) << "a tap without moving still clicks";
}

TEST_F(WidgetTest, ScrollViewStaysInsideItsViewportAndCoastsOnlyWithInertia) {
    SceneObject& canvas = MakeCanvas("Canvas");
    SceneObject& view = Box("View", canvas, 0, 0, 400, 200);
    SceneObject& content = SceneObject::Create("Content", &view);
    // Content 1400 wide in a view of 400 leaves a range from 0 down to -1000.
    content.AddComponent<RectTransform>().Place({0, 0}, {0, 0}, {1400, 200});
    auto& scroll = view.AddComponent<ScrollView>();
    scroll.content = content.GetComponent<RectTransform>();
    Engine::RunFrame();

    // Drags in four equal steps, one per frame, then releases: from 300 by -120 the pointer passes
    // 270, 240, 210 and 180.
    auto flick = [&](float from, float by) {
        Input::PointerDown(from, 100);
        Engine::RunFrame();
        for (int i = 1; i <= 4; ++i) {
            Input::PointerMove(from + by * static_cast<float>(i) / 4, 100);
            Engine::RunFrame();
        }
        Input::PointerUp(from + by, 100);
        Engine::RunFrame();
    };
    flick(300, -120);
    const float released = scroll.ContentPosition().x;
    Engine::RunFrames(30);
    EXPECT_LT(scroll.ContentPosition().x, released - 20) << "inertia carries the content on";
    Engine::RunFrames(600);
    // The coasting must end at a velocity of exactly 0, not just a small one.
    EXPECT_EQ(scroll.Velocity().x, 0);

    scroll.SetNormalizedPosition({0, 0});
    scroll.inertia = false;
    flick(300, -120);
    const float stopped = scroll.ContentPosition().x;
    Engine::RunFrames(30);
    EXPECT_EQ(scroll.ContentPosition().x, stopped);

    // The last flick moved the content left by at most 120, so 300 to the right would carry it
    // past 0.
    flick(100, 300);  // past the start: held at the start
    EXPECT_EQ(scroll.ContentPosition().x, 0);
    scroll.SetHorizontalNormalizedPosition(1);
    // Normalized 1 is the far end: 400 - 1400 = -1000.
    EXPECT_EQ(RectTransform::RectOf(content).x, -1000);
    EXPECT_FLOAT_EQ(scroll.HorizontalNormalizedPosition(), 1);
}

// The tint shows the state as soon as it changes, without waiting for a frame.
TEST_F(WidgetTest, AButtonsTintFollowsItsPressAndWhetherItIsInteractable) {
    SceneObject& canvas = MakeCanvas("Canvas");
    int clicks = 0;
    Button& button = ClickCounter(Box("Button", canvas, 0, 0, 100, 100), clicks);
    const Image& face = *button.Object().GetComponent<Image>();
    Engine::RunFrame();
    Input::PointerDown(50, 50);
    Engine::RunFrame();
    EXPECT_EQ(face.stateTint, button.pressedTint);
    Input::PointerUp(50, 50);
    Engine::RunFrame();
    EXPECT_EQ(face.stateTint, (Color{1, 1, 1, 1}));
    EXPECT_EQ(clicks, 1);
    button.SetInteractable(false);
    // No frame runs between the change and this check, so SetInteractable itself must update the
    // tint.
    EXPECT_EQ(face.stateTint, button.disabledTint);
    Tap(50, 50);
    EXPECT_EQ(clicks, 1) << "a button that is not interactable takes no click";
    button.SetInteractable(true);
    EXPECT_EQ(face.stateTint, (Color{1, 1, 1, 1}));
}
