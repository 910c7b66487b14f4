// Widgets that only react rest, so an idle screen makes no frames; those that move keep frames
// coming until they stop.
#include "WidgetFixture.h"

#include "engine/widgets/Animator.h"
#include "engine/widgets/ScrollView.h"

namespace {
// Runs just past the settling time at 60 frames a second; the 2 makes up for the fraction the cast
// drops. A settling time of 0.5 would give 32 frames.
void Settle() { Engine::RunFrames(static_cast<int>(Engine::SettleSeconds * 60) + 2); }
}  // namespace

TEST_F(WidgetTest, AScrollViewKeepsFramesComingWhileHeldOrGliding) {
    SceneObject& canvas = MakeCanvas("Canvas");
    SceneObject& view = Box("View", canvas, 0, 0, 400, 200);
    SceneObject& content = SceneObject::Create("Content", &view);
    // Content of 1400 in a view of 400 leaves 1000 to scroll, room for a drag and a glide.
    content.AddComponent<RectTransform>().Place({0, 0}, {0, 0}, {1400, 200});
    auto& scroll = view.AddComponent<ScrollView>();
    scroll.content = content.GetComponent<RectTransform>();
    Settle();
    EXPECT_TRUE(scroll.IsAtRest());
    EXPECT_FALSE(Engine::IsBusy()) << "an idle screen with an event system and a scroll view";

    Input::PointerDown(300, 100);
    Engine::RunFrame();
    // The pointer goes 270, 240, 210, 180. It is released at 180 too, so the release adds no
    // movement and the glide comes from the drag's speed.
    for (int i = 1; i <= 4; ++i) {
        Input::PointerMove(300 - 30.0f * i, 100);
        Engine::RunFrame();
    }
    EXPECT_FALSE(scroll.IsAtRest()) << "dragged";
    EXPECT_FALSE(EventSystem::Current()->IsAtRest()) << "a press held";
    Input::PointerUp(180, 100);
    Engine::RunFrame();
    Settle();
    EXPECT_FALSE(scroll.IsAtRest()) << "gliding on after the settling time";
    EXPECT_TRUE(Engine::IsBusy());
    const float gliding = scroll.ContentPosition().x;
    int frames = 0;
    // The limit makes a glide that never ends fail the test instead of hanging it.
    while (Engine::IsBusy() && frames < 1200) {
        Engine::RunFrame();
        ++frames;
    }
    EXPECT_FALSE(Engine::IsBusy()) << "the glide ends";
    EXPECT_LT(scroll.ContentPosition().x, gliding) << "and its frames moved the content";
    EXPECT_EQ(scroll.Velocity().x, 0);

    // No frame runs before the check, so the view has to notice the change by itself.
    scroll.content.Get()->anchoredPosition.x -= 10;  // moved by code between frames
    EXPECT_FALSE(scroll.IsAtRest()) << "its next frame reports the new position";
}

TEST_F(WidgetTest, AnAnimatorRestsOnlyOnAStillState) {
    SceneObject& object = SceneObject::Create("Menu");
    auto& animator = object.AddComponent<Animator>();
    float shown = -1;
    // The callbacks receive progress as a fraction: a state of length 0.5 ends with shown at 1.
    // Hidden has no callback, so it has nothing to draw and rests at once.
    animator.states = {{"Hidden", 0.5f, false, {}},
                       {"Open", 0.5f, false, [&](float t) { shown = t; }},
                       {"Pulsing", 0.5f, true, [&](float t) { shown = t; }}};
    animator.transitions = {{"Hidden", "Open", {{"isOpen", true}}, 0.25f}, {"", "Pulsing", {{"pulse", true}}, 0}};
    animator.parameters = {{"isOpen", false}, {"pulse", false}};
    Engine::RunFrame();
    EXPECT_TRUE(animator.IsAtRest()) << "a state without a picture";

    animator.SetBool("isOpen", true);
    EXPECT_FALSE(animator.IsAtRest()) << "a transition ready to start";
    // Ten frames are about 0.17 seconds, still inside the 0.25 transition. The 60 that follow
    // outlast both it and the 0.5 state.
    Engine::RunFrames(10);
    EXPECT_TRUE(animator.IsInTransition(0));
    EXPECT_FALSE(animator.IsAtRest());
    Engine::RunFrames(60);
    EXPECT_TRUE(animator.GetCurrentAnimatorStateInfo(0).IsName("Open"));
    EXPECT_FLOAT_EQ(shown, 1);
    EXPECT_TRUE(animator.IsAtRest()) << "played to its end";
    Settle();
    EXPECT_FALSE(Engine::IsBusy());

    animator.SetBool("pulse", true);
    Engine::RunFrames(60);
    EXPECT_TRUE(animator.GetCurrentAnimatorStateInfo(0).IsName("Pulsing"));
    EXPECT_FALSE(animator.IsAtRest()) << "a looping state never ends";
    // At speed 0 even a looping state no longer changes, so it counts as resting.
    animator.speed = 0;
    EXPECT_TRUE(animator.IsAtRest()) << "stopped";
}
