#pragma once
// A row of `count` items of one size, left to right, of which only those on screen or next to it
// have objects: a few objects, made from the template as they are first needed, are bound to the
// items that come within `nearby` items of the visible area (the parent's rectangle) and let go
// when they leave it. The row's own width is that of every item (padding, items and the spacing
// between them), so a scroll view over it scrolls across all of them; where an item lies is
// arithmetic on its index. A row of any length thus costs per frame what is on screen.
//
// The bound objects are the row's only active children, in item order.

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/widgets/HorizontalLayoutGroup.h"
#include "engine/widgets/LayoutController.h"

#include <cstddef>
#include <functional>
#include <vector>

class RecyclingRow : public Component, public ILayoutController {
public:
    static constexpr std::size_t none = ~std::size_t{0};

    // Settings.
    RectOffset padding;
    float spacing = 0;
    Vector2 itemSize;
    std::size_t nearby = 2;  // items bound beyond each end of the visible area
    Prefab itemTemplate;
    // Shows item `index` on `object`; lets `object` go (it is switched off after).
    std::function<void(SceneObject& object, std::size_t index)> bindItem;
    std::function<void(SceneObject& object)> releaseItem;
    // Where the number of items comes from when they change (see Rebind); none: SetCount's.
    std::function<std::size_t()> countOf;

    // A new number of items: every item is bound again at the next layout.
    void SetCount(std::size_t items);
    std::size_t Count() const { return count; }
    // The items changed (how many, what they show): the objects are bound again at the next layout.
    void Rebind() { dirty = true; }
    // The object bound to this item now, or none.
    SceneObject* ObjectOf(std::size_t index) const;
    // The item an object shows, or none.
    std::size_t IndexOf(const SceneObject& object) const;
    // The item's left edge, from the row's left edge.
    float ItemStart(std::size_t index) const { return padding.left + static_cast<float>(index) * Pitch(); }
    float Pitch() const { return itemSize.x + spacing; }
    float Width() const;
    // Makes now the objects the visible area can need (it holds whole items and a part of one at
    // each end, and the nearby ones), so that whatever looks for the row's objects once finds all.
    void MakeObjects();
    // Every object made for the row, bound or not.
    std::size_t PoolSize() const { return slots.size(); }

    void ApplyLayout() override;
    void LateUpdate() override { ApplyLayout(); }
    // Its objects change only when the row scrolls (the scroll view asks for those frames) or its
    // items change: then it wants the frame that binds them.
    bool IsAtRest() const override { return !dirty; }
    void Describe(nlohmann::ordered_json& out) const override;

private:
    struct Slot {
        SceneObject* object = nullptr;
        std::size_t index = none;
    };
    // The items [first, last) that should have objects now.
    std::pair<std::size_t, std::size_t> WantedRange() const;
    void Release(Slot& slot);
    Slot& FreeSlot();
    void Place(Slot& slot, std::size_t index);
    void KeepSiblingOrder();

    std::vector<Slot> slots;
    std::size_t count = 0;
    std::size_t boundFirst = 0, boundLast = 0;
    bool dirty = true;
};
