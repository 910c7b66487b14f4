#include "WidgetFixture.h"

#include "engine/automation/PointerActions.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/HorizontalLayoutGroup.h"
#include "engine/widgets/RectMask.h"
#include "engine/widgets/ScrollView.h"
#include "engine/widgets/UiTree.h"

#include <map>
#include <string>

namespace {
// Counts its own drawing, per object name.
class CountedGraphic : public Graphic {
public:
    static inline std::map<std::string, int> draws;
    void Draw(Renderer&, const Rect&) override { ++draws[Object().name]; }
};

// A 400x200 masked viewport at (100, 100) scrolling a row of `cards` 100x150 cards spaced by 10,
// each card with a label inside it.
struct MaskedRow {
    SceneObject* view = nullptr;
    SceneObject* content = nullptr;
    ScrollView* scroll = nullptr;
    std::map<std::string, int> clicks;

    explicit MaskedRow(SceneObject& canvas, int cards = 10) {
        view = &SceneObject::Create("View", &canvas);
        view->AddComponent<RectTransform>().Place({0, 0}, {100, 100}, {400, 200});
        view->AddComponent<Image>().color = Color{1, 1, 1, 0};  // a drag between cards scrolls too
        view->AddComponent<RectMask>();
        scroll = &view->AddComponent<ScrollView>();
        scroll->inertia = false;
        content = &SceneObject::Create("Content", view);
        auto& contentRect = content->AddComponent<RectTransform>();
        contentRect.anchorMin = {0, 0};
        contentRect.anchorMax = {0, 1};
        contentRect.pivot = {0, 0.5f};
        contentRect.sizeDelta = {0, 0};
        content->AddComponent<HorizontalLayoutGroup>().spacing = 10;
        scroll->content = &contentRect;
        scroll->viewport = view->GetComponent<RectTransform>();
        for (int i = 0; i < cards; ++i) {
            const std::string name = "Card" + std::to_string(i);
            SceneObject& card = SceneObject::Create(name, content);
            card.AddComponent<RectTransform>().sizeDelta = {100, 150};
            card.AddComponent<CountedGraphic>();
            card.AddComponent<Button>().onClick.Add([this, name] { ++clicks[name]; });
            SceneObject& label = SceneObject::Create(name + "Label", &card);
            label.AddComponent<RectTransform>().Stretch(10, 10, 10, 10);
            label.AddComponent<CountedGraphic>().raycastTarget = false;
        }
    }
};
}  // namespace

// Cards 0-2 lie inside the viewport, card 3 (430-530) crosses its right edge at 500, cards 4-9 lie
// wholly outside: they and everything on them are neither drawn nor hit.
TEST_F(WidgetTest, AMaskedRowDrawsAndHitsOnlyTheCardsThatMeetTheMask) {
    SceneObject& canvas = MakeCanvas("Canvas");
    MaskedRow row(canvas);
    Engine::RunFrame();
    CountedGraphic::draws.clear();
    Display::DrawFrame();
    for (int i = 0; i < 10; ++i) {
        const std::string name = "Card" + std::to_string(i);
        const int expected = i <= 3 ? 1 : 0;
        EXPECT_EQ(CountedGraphic::draws[name], expected) << name;
        EXPECT_EQ(CountedGraphic::draws[name + "Label"], expected) << name << "'s label";
    }
    std::vector<std::string> walked;
    UiTree::Walk([&](Graphic& graphic, const Rect&, const std::optional<Rect>&) { walked.push_back(graphic.Object().name); });
    EXPECT_EQ(walked, (std::vector<std::string>{"View", "Card0", "Card0Label", "Card1", "Card1Label", "Card2",
                                                "Card2Label", "Card3", "Card3Label"}))
        << "hit-testing looks at the same graphics";

    const Graphic* inside = UiTree::Raycast({480, 200});
    ASSERT_NE(inside, nullptr);
    EXPECT_EQ(inside->Object().name, "Card3") << "the part of a card inside the mask is hit";
    const Graphic* beyond = UiTree::Raycast({520, 200});
    EXPECT_TRUE(beyond == nullptr || beyond->Object().name != "Card3") << "its part outside the mask is not";
    EXPECT_EQ(UiTree::Raycast({700, 200}), nullptr) << "a card wholly outside is not hit";
    Tap(480, 200);
    EXPECT_EQ(row.clicks["Card3"], 1);
}

// Automation presses a card by path at its centre: a card outside the viewport is refused until a
// drag brings it in, then the press reaches it.
TEST_F(WidgetTest, ACardScrolledIntoViewByADragTakesTheClick) {
    SceneObject& canvas = MakeCanvas("Canvas");
    MaskedRow row(canvas);
    Engine::RunFrame();
    EXPECT_FALSE(PointerActions::Click("Canvas/View/Content/Card6").IsOk()) << "Card6 is off to the right";
    ASSERT_TRUE(PointerActions::Drag("Canvas/View/Content/Card1", -440, 0, 8).IsOk());
    EXPECT_EQ(row.scroll->ContentPosition().x, -440);
    CountedGraphic::draws.clear();
    Display::DrawFrame();
    EXPECT_EQ(CountedGraphic::draws["Card0"], 0) << "scrolled out on the left";
    EXPECT_EQ(CountedGraphic::draws["Card6"], 1);
    const Status clicked = PointerActions::Click("Canvas/View/Content/Card6");
    ASSERT_TRUE(clicked.IsOk()) << clicked.Error();
    EXPECT_EQ(row.clicks["Card6"], 1);
    EXPECT_EQ(row.clicks["Card1"], 0) << "the drag pressed nothing";
}

// A long row's frame looks at the cards near the mask only, scrolling included; a card changed by
// hand far off screen is followed once the row brings it near.
TEST_F(WidgetTest, ALongMaskedRowLaysOutOnlyTheCardsNearTheMask) {
    SceneObject& canvas = MakeCanvas("Canvas");
    MaskedRow row(canvas, 200);
    auto& layout = *row.content->GetComponent<HorizontalLayoutGroup>();
    auto frame = [] {
        Engine::RunFrame();
        Display::DrawFrame();
    };
    frame();
    EXPECT_EQ(layout.LastLookedAt(), 200u) << "the first frame places every card";
    frame();
    const std::size_t nearby = 4 + 2 * HorizontalLayoutGroup::nearbyMargin;  // cards 0-3 meet the mask
    EXPECT_LE(layout.LastLookedAt(), nearby);
    row.scroll->SetContentPosition({-110 * 100, 0});
    frame();
    EXPECT_LE(layout.LastLookedAt(), nearby) << "a scroll moves the row, it does not place it again";

    auto leftOf = [&](int card) { return RectTransform::RectOf(*row.content->GetChild(static_cast<std::size_t>(card))).x; };
    row.content->GetChild(150)->GetComponent<RectTransform>()->sizeDelta.x = 300;
    row.content->GetChild(101)->GetComponent<RectTransform>()->anchoredPosition.y = 40;
    frame();
    EXPECT_EQ(RectTransform::RectOf(*row.content->GetChild(101)).y, RectTransform::RectOf(*row.content->GetChild(102)).y)
        << "a card near the mask moved by hand is put back";
    row.scroll->SetContentPosition({-110 * 148, 0});
    frame();
    frame();
    EXPECT_EQ(leftOf(151), leftOf(150) + 300 + 10) << "the resized card places the row again once near";
    EXPECT_EQ(leftOf(199), leftOf(150) + 300 + 10 + 48 * 110);
}
