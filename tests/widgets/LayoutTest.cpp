/*
 * Checks where rectangles end up: first the arithmetic that turns anchors, pivot, position and
 * size into a rectangle, then a child inside a parent, then a horizontal row that places its
 * children and sizes itself around them. The row tests build a canvas, a content object and boxes,
 * run a frame so that the layout takes effect, change something and run another frame before
 * reading again. The content sits at the origin, so a child's left edge can be read directly as
 * its offset in the row.
 */
#include "WidgetFixture.h"

#include "engine/widgets/HorizontalLayoutGroup.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

TEST(RectTransformLayout, AnchorsPivotAndSizeGiveTheRectangle) {
    const Rect parent{100, 50, 400, 200};
    // Y grows downwards, so anchor {1, 1} is the parent's bottom-right corner. The size is added
    // to the span between the anchors: the inset row spans 400 x 200 and adds -20 x -10, giving
    // 380 x 190. In the centred row the anchor point is 100 + 0.5 * 400 = 300, and half the width
    // of 100 is taken off for the pivot, giving x = 250.
    struct Case {
        const char* what;
        Vector2 anchorMin, anchorMax, pivot, position, size;
        Rect expected;
    } cases[] = {
        {"centred fixed size", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 40}, {250, 130, 100, 40}},
        {"top-left corner, offset", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {50, 50}, {110, 70, 50, 50}},
        {"bottom-right pivot", {1, 1}, {1, 1}, {1, 1}, {-5, -5}, {50, 20}, {445, 225, 50, 20}},
        {"stretch with inset", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -10}, {110, 55, 380, 190}},
        {"stretch width, fixed height at the bottom", {0, 1}, {1, 1}, {0.5f, 1}, {0, -10}, {0, 30}, {100, 210, 400, 30}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RectTransform::Compute(parent, c.anchorMin, c.anchorMax, c.pivot, c.position, c.size), c.expected) << c.what;
}

TEST_F(WidgetTest, NestedRectanglesFollowTheirParentAndStretchHelpersInset) {
    SceneObject& canvas = MakeCanvas("Canvas");
    SceneObject& panel = Box("Panel", canvas, 100, 100, 400, 300);
    SceneObject& inner = SceneObject::Create("Inner", &panel);
    // The insets run left, top, right, bottom: 400 - 10 - 30 = 360 wide and 300 - 20 - 40 = 240
    // high.
    inner.AddComponent<RectTransform>().Stretch(10, 20, 30, 40);
    EXPECT_EQ(RectTransform::RectOf(inner), (Rect{110, 120, 360, 240}));
    // No frame runs between this resize and the next reading, so RectOf must work from the
    // parent's present size.
    panel.GetComponent<RectTransform>()->SetSize({500, 300});
    EXPECT_EQ(RectTransform::RectOf(inner), (Rect{110, 120, 460, 240}));
}

TEST_F(WidgetTest, HorizontalLayoutPlacesActiveChildrenInSiblingOrderAndGrowsTheContent) {
    SceneObject& canvas = MakeCanvas("Canvas");
    SceneObject& content = SceneObject::Create("Content", &canvas);
    // The width of 10 is too small for the boxes on purpose: the later width checks pass only if
    // the layout replaces it.
    content.AddComponent<RectTransform>().Place({0, 0}, {0, 0}, {10, 200});
    auto& layout = content.AddComponent<HorizontalLayoutGroup>();
    layout.padding = {20, 30, 0, 0};
    layout.spacing = 10;
    SceneObject& a = Box("A", content, 0, 0, 100, 100);
    SceneObject& b = Box("B", content, 0, 0, 50, 100);
    SceneObject& c = Box("C", content, 0, 0, 70, 100);
    b.SetActive(false);
    Engine::RunFrame();
    EXPECT_EQ(RectTransform::RectOf(a).x, 20);
    EXPECT_EQ(RectTransform::RectOf(c).x, 130) << "the inactive child takes no room";
    EXPECT_EQ(RectTransform::RectOf(content).width, 20 + 100 + 10 + 70 + 30);

    // The display rule of the thumbnail row: activate and move to the end.
    b.SetActive(true);
    a.SetAsLastSibling();
    Engine::RunFrame();
    EXPECT_EQ(RectTransform::RectOf(b).x, 20);
    EXPECT_EQ(RectTransform::RectOf(c).x, 80);
    EXPECT_EQ(RectTransform::RectOf(a).x, 160);
    EXPECT_EQ(RectTransform::RectOf(content).width, 20 + 50 + 10 + 70 + 10 + 100 + 30);
}

// The row keeps what it gathered from its children until they change: each change below is
// followed in the next frame.
TEST_F(WidgetTest, HorizontalLayoutFollowsEachChangeOfItsChildren) {
    using Boxes = std::vector<SceneObject*>;
    struct Case {
        const char* what;
        std::function<void(SceneObject& content, Boxes& boxes)> change;
        std::vector<std::pair<std::string, float>> expected;  // left edge of each active child
    } cases[] = {
        {"a size changed by hand", [](SceneObject&, Boxes& b) { b[1]->GetComponent<RectTransform>()->sizeDelta.x = 80; },
         {{"A", 0}, {"B", 110}, {"C", 200}}},
        {"a child added", [](SceneObject& c, Boxes&) { Box("D", c, 0, 0, 40, 100); },
         {{"A", 0}, {"B", 110}, {"C", 170}, {"D", 280}}},
        {"a child destroyed", [](SceneObject&, Boxes& b) { SceneObject::Destroy(b[0]); }, {{"B", 0}, {"C", 60}}},
        {"a child moved first", [](SceneObject&, Boxes& b) { b[2]->SetAsFirstSibling(); },
         {{"C", 0}, {"A", 110}, {"B", 220}}},
        {"children moved to the end at once", [](SceneObject& c, Boxes& b) {
             // Listed against the sibling order, so the expected B before A shows that the list's
             // order counts.
             const std::vector<SceneObject*> order{b[1], b[0]};
             c.MoveChildrenToEnd(order);
         },
         {{"C", 0}, {"B", 110}, {"A", 170}}},
        {"a child without a rectangle any more", [](SceneObject&, Boxes& b) {
             // The object itself stays an active child; only its components go, and the row must
             // close the gap.
             SceneObject::Destroy(b[1]->GetComponent<Image>());
             SceneObject::Destroy(b[1]->GetComponent<RectTransform>());
         },
         {{"A", 0}, {"C", 110}}},
    };
    for (const Case& c : cases) {
        Engine::Reset();
        SceneObject& canvas = MakeCanvas("Canvas");
        SceneObject& content = SceneObject::Create("Content", &canvas);
        content.AddComponent<RectTransform>().Place({0, 0}, {0, 0}, {10, 200});
        content.AddComponent<HorizontalLayoutGroup>().spacing = 10;
        std::vector<SceneObject*> boxes{&Box("A", content, 0, 0, 100, 100), &Box("B", content, 0, 0, 50, 100),
                                        &Box("C", content, 0, 0, 100, 100)};
        // Lets the row gather its children before the change; otherwise the next frame would be
        // its first layout and stale data could not show.
        Engine::RunFrame();
        c.change(content, boxes);
        Engine::RunFrame();
        std::vector<std::pair<std::string, float>> placed;
        // Walks the live children, not boxes, because a case may have destroyed an object that
        // boxes still points to.
        for (const auto& child : content.Children())
            if (child->IsActiveSelf() && child->GetComponent<RectTransform>())
                placed.emplace_back(child->name, RectTransform::RectOf(*child).x);
        EXPECT_EQ(placed, c.expected) << c.what;
    }
}
