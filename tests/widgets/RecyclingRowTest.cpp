#include "WidgetFixture.h"

#include "engine/automation/PointerActions.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/RecyclingRow.h"
#include "engine/widgets/RectMask.h"
#include "engine/widgets/ScrollView.h"

#include <string>
#include <vector>

namespace {
// A 400x200 masked viewport at (100, 100) scrolling a row of 100x150 items spaced by 10, padded by
// 20 and 30, one item bound beyond each end of the view. A bound object is named by its item, and
// its button says which item it was pressed as.
struct Row {
    SceneObject* content = nullptr;
    ScrollView* scroll = nullptr;
    RecyclingRow* layout = nullptr;
    std::vector<std::size_t> pressed;
    int binds = 0;

    explicit Row(SceneObject& canvas, std::size_t items) {
        SceneObject& view = SceneObject::Create("View", &canvas);
        view.AddComponent<RectTransform>().Place({0, 0}, {100, 100}, {400, 200});
        view.AddComponent<Image>().color = Color{1, 1, 1, 0};
        view.AddComponent<RectMask>();
        scroll = &view.AddComponent<ScrollView>();
        scroll->inertia = false;
        content = &SceneObject::Create("Content", &view);
        auto& rect = content->AddComponent<RectTransform>();
        rect.anchorMin = {0, 0};
        rect.anchorMax = {0, 1};
        rect.pivot = {0, 0.5f};
        scroll->content = &rect;
        scroll->viewport = view.GetComponent<RectTransform>();
        layout = &content->AddComponent<RecyclingRow>();
        layout->padding = {20, 30, 0, 0};
        layout->spacing = 10;
        layout->itemSize = {100, 150};
        layout->nearby = 1;
        layout->itemTemplate = [this](SceneObject* parent) -> SceneObject& {
            SceneObject& item = SceneObject::Create("Item", parent);
            item.AddComponent<RectTransform>();
            item.AddComponent<Image>();
            item.AddComponent<Button>().onClick.Add([this, &item] { pressed.push_back(layout->IndexOf(item)); });
            return item;
        };
        layout->bindItem = [this](SceneObject& object, std::size_t index) {
            object.name = "Item" + std::to_string(index);
            ++binds;
        };
        layout->releaseItem = [](SceneObject& object) { object.name = "Free"; };
        layout->SetCount(items);
        layout->MakeObjects();
    }
    // The active children's names, in sibling order.
    std::vector<std::string> Bound() const {
        std::vector<std::string> names;
        for (const auto& child : content->Children())
            if (child->IsActiveSelf()) names.push_back(child->name);
        return names;
    }
    float X(std::size_t index) const { return RectTransform::RectOf(*layout->ObjectOf(index)).x; }
};

std::vector<std::string> Items(std::size_t first, std::size_t last) {
    std::vector<std::string> names;
    for (std::size_t i = first; i <= last; ++i) names.push_back("Item" + std::to_string(i));
    return names;
}
}  // namespace

// Items 0-3 meet the view (starts 20, 130, 240, 350 of its 400), item 4 is the one nearby; the
// row is as wide as all thousand items, and scrolling far binds the same few objects again.
TEST_F(WidgetTest, ARecyclingRowBindsAFewObjectsToTheItemsNearTheViewAndPlacesThemByIndex) {
    SceneObject& canvas = MakeCanvas("Canvas");
    Row row(canvas, 1000);
    const std::size_t pool = row.layout->PoolSize();
    EXPECT_LE(pool, 8u) << "what the view can show and the nearby ones";
    Engine::RunFrame();
    EXPECT_EQ(RectTransform::RectOf(*row.content).width, 20 + 1000 * 100 + 999 * 10 + 30);
    EXPECT_EQ(row.Bound(), Items(0, 4));
    EXPECT_EQ(row.X(0), 120);
    EXPECT_EQ(row.X(3), 450);

    // Scrolled 50,000 along: items 454-457 meet the view, 453 and 458 lie next to it.
    row.scroll->SetContentPosition({-50000, 0});
    Engine::RunFrame();
    EXPECT_EQ(row.Bound(), Items(453, 458)) << "in item order, the items left behind let go";
    EXPECT_EQ(row.X(455), 100 - 50000 + 20 + 455 * 110);
    EXPECT_EQ(row.layout->PoolSize(), pool) << "no object made for them";
    ASSERT_TRUE(PointerActions::Click("Canvas/View/Content/Item455").IsOk());
    EXPECT_EQ(row.pressed, std::vector<std::size_t>{455}) << "the tap reaches the object bound to it";

    // Standing still binds nothing; the items changing binds the shown ones again.
    const int binds = row.binds;
    Engine::RunFrames(3);
    EXPECT_EQ(row.binds, binds);
    EXPECT_TRUE(row.layout->IsAtRest());
    row.layout->Rebind();
    EXPECT_FALSE(row.layout->IsAtRest()) << "a frame is wanted to show the changed items";
    Engine::RunFrame();
    EXPECT_EQ(row.binds, binds + 6);
    EXPECT_TRUE(row.layout->IsAtRest());

    // Fewer items than the view holds: the row shrinks to them and the rest wait unbound.
    row.layout->SetCount(2);
    row.scroll->SetContentPosition({0, 0});
    Engine::RunFrame();
    EXPECT_EQ(RectTransform::RectOf(*row.content).width, 20 + 210 + 30);
    EXPECT_EQ(row.Bound(), Items(0, 1));
    EXPECT_EQ(row.layout->ObjectOf(2), nullptr);
    row.layout->SetCount(0);
    Engine::RunFrame();
    EXPECT_TRUE(row.Bound().empty());
}
