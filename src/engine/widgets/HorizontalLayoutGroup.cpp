#include "engine/widgets/HorizontalLayoutGroup.h"

#include "engine/core/SceneObject.h"
#include "engine/widgets/RectTransform.h"

namespace {
bool TakesPart(const SceneObject& child) { return !child.IsDestroyed() && child.IsActiveSelf() && child.GetComponent<RectTransform>(); }
}  // namespace

float HorizontalLayoutGroup::PreferredWidth() const {
    float width = padding.left + padding.right;
    int placed = 0;
    for (const auto& child : Object().Children()) {
        if (!TakesPart(*child)) continue;
        width += child->GetComponent<RectTransform>()->Size().x + (placed++ > 0 ? spacing : 0);
    }
    return width;
}

void HorizontalLayoutGroup::ApplyLayout() {
    const float alignY = childAlignment == VerticalChildAlignment::Upper ? 0 : childAlignment == VerticalChildAlignment::Middle ? 0.5f : 1;
    const float offsetY = childAlignment == VerticalChildAlignment::Upper    ? padding.top
                          : childAlignment == VerticalChildAlignment::Middle ? (padding.top - padding.bottom) / 2
                                                                             : -padding.bottom;
    float x = padding.left;
    int placed = 0;
    for (const auto& child : Object().Children()) {
        if (!TakesPart(*child)) continue;
        auto* rect = child->GetComponent<RectTransform>();
        const Vector2 size = rect->Size();
        if (placed++ > 0) x += spacing;
        rect->anchorMin = rect->anchorMax = rect->pivot = {0, alignY};
        rect->anchoredPosition = {x, offsetY};
        rect->sizeDelta = size;
        x += size.x;
    }
    if (fitContentWidth)
        if (auto* own = GetComponent<RectTransform>()) own->SetSize({x + padding.right, own->Size().y});
}
