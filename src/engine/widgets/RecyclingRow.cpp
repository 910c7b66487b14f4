/*
 * Keeps a small pool of objects on the visible part of a long row. ApplyLayout drives it: it takes
 * the item count, sets the row's width, asks WantedRange which items need objects, releases slots
 * outside that range and places free ones on the items that lack one. Scrolling alone rebinds just
 * the items that enter; the dirty flag releases and binds all of them again. A slot whose index is
 * none is free.
 */
#include "engine/widgets/RecyclingRow.h"

#include "engine/widgets/RectTransform.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

void RecyclingRow::SetCount(std::size_t items) {
    count = items;
    dirty = true;
}

float RecyclingRow::Width() const {
    // count is unsigned, so count - 1 would wrap for an empty row. Three items of 90 with spacing
    // 10 take 290 plus the padding.
    const float items = static_cast<float>(count) * itemSize.x + static_cast<float>(count > 0 ? count - 1 : 0) * spacing;
    return padding.left + items + padding.right;
}

SceneObject* RecyclingRow::ObjectOf(std::size_t index) const {
    // Free slots hold none as their index, so asking for none must not match one of them.
    for (const Slot& slot : slots)
        if (slot.index == index && index != none) return slot.object;
    return nullptr;
}

std::size_t RecyclingRow::IndexOf(const SceneObject& object) const {
    for (const Slot& slot : slots)
        if (slot.object == &object) return slot.index;
    return none;
}

// With items of 90, spacing 10, no padding and a view from 250 to 550, items 2 to 5 meet it:
// floor(1.6) + 1 = 2 and ceil(5.5) = 6. With nearby 2 the range is [0, 8).
std::pair<std::size_t, std::size_t> RecyclingRow::WantedRange() const {
    const auto* own = GetComponent<RectTransform>();
    if (!own || count == 0 || Pitch() <= 0) return {0, 0};
    const Rect row = own->WorldRect();
    const Rect view = own->ParentRect();
    // The visible stretch in the row's own coordinates, items counted from the first one's edge.
    const float left = view.x - row.x - padding.left, right = left + view.width;
    const float pitch = Pitch();
    // An item meets the stretch when its left edge is before the right end and its right edge after the left end.
    const double firstMeeting = std::floor((left - itemSize.x) / pitch) + 1;
    const double pastLast = std::ceil(right / pitch);
    // Clamped while still a double, since a negative value must not be cast to size_t.
    auto clamp = [this](double at) { return static_cast<std::size_t>(std::clamp(at, 0.0, static_cast<double>(count))); };
    const double margin = static_cast<double>(nearby);
    const std::size_t first = clamp(firstMeeting - margin), last = clamp(pastLast + margin);
    return {first, std::max(first, last)};
}

void RecyclingRow::MakeObjects() {
    const auto* own = GetComponent<RectTransform>();
    if (!own || !itemTemplate || Pitch() <= 0) return;
    const double visible = std::ceil(own->ParentRect().width / Pitch()) + 1;
    const auto wanted = static_cast<std::size_t>(visible) + 2 * nearby;
    while (slots.size() < wanted) {
        SceneObject& made = Instantiate(itemTemplate, &Object());
        made.SetActive(false);
        slots.push_back({&made, none});
    }
}

void RecyclingRow::Release(Slot& slot) {
    if (slot.index == none) return;
    // Cleared before the callback, so the row no longer reports the item as bound while
    // releaseItem runs.
    slot.index = none;
    if (releaseItem) releaseItem(*slot.object);
    slot.object->SetActive(false);
}

RecyclingRow::Slot& RecyclingRow::FreeSlot() {
    for (Slot& slot : slots)
        if (slot.index == none && !slot.object->IsDestroyed()) return slot;
    // The returned reference points into the vector and holds only until the pool next grows.
    SceneObject& made = Instantiate(itemTemplate, &Object());  // the area grew: one more
    made.SetActive(false);
    slots.push_back({&made, none});
    return slots.back();
}

void RecyclingRow::Place(Slot& slot, std::size_t index) {
    slot.index = index;
    if (auto* rect = slot.object->GetComponent<RectTransform>()) {
        rect->anchorMin = rect->anchorMax = rect->pivot = {0, 0.5f};
        rect->sizeDelta = itemSize;
        // The pivot is at the left middle, so uneven padding moves the item by half the
        // difference: top 10 and bottom 4 put it 3 lower.
        rect->anchoredPosition = {ItemStart(index), (padding.top - padding.bottom) / 2};
    }
    if (bindItem) bindItem(*slot.object, index);
    // Switched on after binding, so it does not become active still showing its former item.
    slot.object->SetActive(true);
}

// The bound objects stand in the row's children in item order, as the items stand on screen.
void RecyclingRow::KeepSiblingOrder() {
    std::vector<SceneObject*> bound;
    for (std::size_t index = boundFirst; index < boundLast; ++index)
        if (SceneObject* object = ObjectOf(index)) bound.push_back(object);
    if (!bound.empty()) Object().MoveChildrenToEnd(bound);
}

void RecyclingRow::ApplyLayout() {
    if (dirty && countOf) count = countOf();
    // Done before WantedRange, which reads the row's rectangle: with a pivot away from the left
    // edge, a new width moves that edge.
    if (auto* own = GetComponent<RectTransform>(); own && own->Size().x != Width()) own->SetSize({Width(), own->Size().y});
    const auto [first, last] = WantedRange();
    if (!dirty && first == boundFirst && last == boundLast) return;
    if (!itemTemplate) return;
    // Everything that leaves is released before anything is placed, so its slots can be reused and
    // the pool need not grow.
    for (Slot& slot : slots)
        if (dirty || slot.index < first || slot.index >= last) Release(slot);
    // Cleared before binding, so a Rebind called from bindItem stands for the next layout.
    dirty = false;
    boundFirst = first;
    boundLast = last;
    for (std::size_t index = first; index < last; ++index)
        if (!ObjectOf(index)) Place(FreeSlot(), index);
    KeepSiblingOrder();
}

void RecyclingRow::Describe(nlohmann::ordered_json& out) const {
    out["count"] = count;
    out["bound"] = {boundFirst, boundLast};
    out["pool"] = slots.size();
}
