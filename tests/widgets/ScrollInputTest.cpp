#include "WidgetFixture.h"

#include "engine/automation/PointerActions.h"
#include "engine/widgets/ScrollView.h"

namespace {
void Wheel(float x, float y, float notchesX, float notchesY) {
    Input::Wheel(x, y, notchesX, notchesY);
    Engine::RunFrame();
}

void TapKey(KeyCode key) {
    Input::PressKey(key);
    Engine::RunFrame();
    Input::ReleaseKey(key);
    Engine::RunFrame();
}
}  // namespace

// A 400x200 view at the top scrolling a 1400-wide row with a key step, and a 400x100 strip under it
// scrolling a 1000-wide one without: each takes the wheel when the pointer is over it.
class ScrollInputTest : public WidgetTest {
protected:
    void MakeRows() {
        SceneObject& canvas = MakeCanvas("Canvas");
        row = &Make(canvas, "Row", 0, 1400, 200);
        strip = &Make(canvas, "Strip", 300, 1000, 100);
        row->keyStep = 100;
        Engine::RunFrame();
    }
    static ScrollView& Make(SceneObject& canvas, const std::string& name, float y, float width, float height) {
        SceneObject& view = Box(name, canvas, 0, y, 400, height);
        SceneObject& content = SceneObject::Create("Content", &view);
        content.AddComponent<RectTransform>().Place({0, 0}, {0, 0}, {width, height});
        auto& scroll = view.AddComponent<ScrollView>();
        scroll.content = content.GetComponent<RectTransform>();
        scroll.inertia = false;
        return scroll;
    }
    ScrollView* row = nullptr;
    ScrollView* strip = nullptr;
};

TEST_F(ScrollInputTest, TheWheelScrollsTheViewUnderThePointerAndStopsAtItsEnds) {
    MakeRows();

    Wheel(200, 100, 0, -1);  // down: on along the row
    EXPECT_EQ(row->ContentPosition().x, -120);
    EXPECT_EQ(strip->ContentPosition().x, 0) << "only the view under the pointer moves";
    Wheel(200, 100, 1, 0);  // a sideways wheel or touchpad: to the right
    EXPECT_EQ(row->ContentPosition().x, -240);
    Wheel(200, 100, 0, 5);
    EXPECT_EQ(row->ContentPosition().x, 0) << "held at the start";
    Wheel(200, 100, 0, -20);
    EXPECT_EQ(row->ContentPosition().x, -1000) << "held at the end";
    EXPECT_FLOAT_EQ(row->HorizontalNormalizedPosition(), 1);

    ASSERT_TRUE(PointerActions::Wheel("Canvas/Strip", 0, -2)) << "automation turns it over an object";
    EXPECT_EQ(strip->ContentPosition().x, -240);
    EXPECT_EQ(row->ContentPosition().x, -1000);
    Wheel(600, 100, 0, -1);  // beside both views
    EXPECT_EQ(strip->ContentPosition().x, -240);
    EXPECT_EQ(row->ContentPosition().x, -1000);
}

TEST_F(ScrollInputTest, ArrowsHomeAndEndScrollAViewWithAKeyStepWhileNothingCoversIt) {
    MakeRows();

    TapKey(KeyCode::RightArrow);
    EXPECT_EQ(row->ContentPosition().x, -100);
    TapKey(KeyCode::End);
    EXPECT_EQ(row->ContentPosition().x, -1000);
    TapKey(KeyCode::RightArrow);
    EXPECT_EQ(row->ContentPosition().x, -1000) << "held at the end";
    TapKey(KeyCode::LeftArrow);
    EXPECT_EQ(row->ContentPosition().x, -900);
    TapKey(KeyCode::Home);
    EXPECT_EQ(row->ContentPosition().x, 0);
    EXPECT_EQ(strip->ContentPosition().x, 0) << "a view without a key step leaves the keys alone";

    // A popup over the row: the keys and the wheel are the popup's.
    SceneObject& popup = MakeCanvas("Popup", 1);
    Box("Panel", popup, 100, 0, 300, 250);
    Engine::RunFrame();
    TapKey(KeyCode::End);
    EXPECT_EQ(row->ContentPosition().x, 0);
    Wheel(200, 100, 0, -1);
    EXPECT_EQ(row->ContentPosition().x, 0);
    popup.SetActive(false);
    TapKey(KeyCode::End);
    EXPECT_EQ(row->ContentPosition().x, -1000);
}
