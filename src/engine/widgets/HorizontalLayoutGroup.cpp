/*
 * Places children by a running sum of widths and spacing, and keeps each one's left and right
 * edge. ApplyLayout compares the current inputs with those of the last placing: a difference leads
 * to PlaceAll, otherwise NearbyChildrenAsPlaced checks a range once per frame. ChildrenWithin
 * searches the stored edges for the visible children and records the range it found, which sets
 * what the next check covers. placed, rects, starts and ends share one index and must change
 * together.
 */
#include "engine/widgets/HorizontalLayoutGroup.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/widgets/RectTransform.h"

#include <algorithm>

namespace {
bool TakesPart(const SceneObject& child) { return !child.IsDestroyed() && child.IsActiveSelf() && child.GetComponent<RectTransform>(); }
}  // namespace

// Adds the sizes up afresh: side paddings of 10, three children of 100 and a spacing of 5 give 20
// + 300 + 10 = 330.
float HorizontalLayoutGroup::PreferredWidth() const {
    float width = padding.left + padding.right;
    int placedCount = 0;
    for (const auto& child : Object().Children()) {
        if (!TakesPart(*child)) continue;
        width += child->GetComponent<RectTransform>()->Size().x + (placedCount++ > 0 ? spacing : 0);
    }
    return width;
}

namespace {
// The children lie apart in memory: asking for one well ahead keeps many on their way.
constexpr std::size_t prefetchAhead = 16;
}  // namespace

void HorizontalLayoutGroup::GatherChildren() {
    placed.clear();
    rects.clear();
    placesEveryActiveChild = true;
    const auto& children = Object().Children();
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (i + prefetchAhead < children.size()) __builtin_prefetch(children[i + prefetchAhead].get());
        const auto& child = children[i];
        if (child->IsDestroyed() || !child->IsActiveSelf()) continue;
        if (auto* rect = child->GetComponent<RectTransform>()) {
            placed.push_back(child.get());
            rects.push_back(rect);
        } else {
            placesEveryActiveChild = false;  // drawn where its parent is: not one of the row's places
        }
    }
    starts.resize(placed.size());
    ends.resize(placed.size());
    askedFirst = 0;
    askedLast = ~std::size_t{0};
    gatheredVersion = Object().ChildrenVersion();
}

HorizontalLayoutGroup::Inputs HorizontalLayoutGroup::CurrentInputs() const {
    const Rect area = RectTransform::RectOf(Object());
    return Inputs{Object().ChildrenVersion(), padding, spacing, childAlignment, fitContentWidth, {area.width, area.height}};
}

float HorizontalLayoutGroup::AlignY() const {
    return childAlignment == VerticalChildAlignment::Upper ? 0 : childAlignment == VerticalChildAlignment::Middle ? 0.5f : 1;
}

// The offset moves inwards from the anchor that AlignY gives; in the middle, a padding of 20 above
// and 10 below shifts the child by 5.
float HorizontalLayoutGroup::OffsetY() const {
    return childAlignment == VerticalChildAlignment::Upper    ? padding.top
           : childAlignment == VerticalChildAlignment::Middle ? (padding.top - padding.bottom) / 2
                                                              : -padding.bottom;
}

void HorizontalLayoutGroup::ApplyLayout() {
    if (CurrentInputs() == applied) {
        if (checkedFrame == Time::FrameCount()) return;  // placed or checked already this frame
        checkedFrame = Time::FrameCount();
        if (NearbyChildrenAsPlaced()) return;
    }
    PlaceAll();
    checkedFrame = Time::FrameCount();
}

bool HorizontalLayoutGroup::NearbyChildrenAsPlaced() {
    // With 20 to 30 asked for, 12 to 38 are checked. The min keeps the unsigned subtraction from
    // wrapping when fewer than 8 children lie before.
    const std::size_t first = askedLast == ~std::size_t{0} ? 0 : askedFirst - std::min(askedFirst, nearbyMargin);
    const std::size_t last = askedLast == ~std::size_t{0} ? rects.size() : std::min(rects.size(), askedLast + nearbyMargin);
    const Vector2 anchor{0, AlignY()};
    const float offsetY = OffsetY();
    lastLookedAt = last > first ? last - first : 0;
    for (std::size_t i = first; i < last; ++i) {
        RectTransform& rect = *rects[i];
        // The same sum as the placing made, so an unchanged width compares equal.
        if (rect.anchorMin != anchor || rect.anchorMax != anchor || rect.pivot != anchor || starts[i] + rect.sizeDelta.x != ends[i])
            return false;
        if (rect.anchoredPosition != Vector2{starts[i], offsetY}) rect.anchoredPosition = {starts[i], offsetY};
    }
    return true;
}

void HorizontalLayoutGroup::PlaceAll() {
    if (gatheredVersion != Object().ChildrenVersion()) GatherChildren();
    const float alignY = AlignY();
    const float offsetY = OffsetY();
    // Every child's size is worked out from this one rectangle, as each child's own would be.
    const Rect area = RectTransform::RectOf(Object());
    float x = padding.left;
    edgesInOrder = true;
    const Vector2 anchor{0, alignY};
    for (std::size_t i = 0; i < rects.size(); ++i) {
        if (i + prefetchAhead < rects.size()) {
            __builtin_prefetch(&rects[i + prefetchAhead]->anchorMin);
            __builtin_prefetch(&rects[i + prefetchAhead]->sizeDelta);
        }
        RectTransform& rect = *rects[i];
        // A child placed before keeps its own size; only one set up otherwise is worked out and
        // changed (placing a long row again writes little).
        float width = rect.sizeDelta.x;
        if (rect.anchorMin != anchor || rect.anchorMax != anchor || rect.pivot != anchor) {
            // The size must be worked out before the anchors are overwritten, since sizeDelta is
            // the size itself only once both anchors meet at one point.
            const Rect now = RectTransform::Compute(area, rect.anchorMin, rect.anchorMax, rect.pivot, rect.anchoredPosition, rect.sizeDelta);
            rect.anchorMin = rect.anchorMax = rect.pivot = anchor;
            rect.sizeDelta = {now.width, now.height};
            width = now.width;
        }
        // Left padding 10, spacing 5 and widths 100 and 50 give edges 10 to 110 and 115 to 165; x
        // ends at the last right edge, without trailing spacing.
        if (i > 0) x += spacing;
        if (rect.anchoredPosition != Vector2{x, offsetY}) rect.anchoredPosition = {x, offsetY};
        starts[i] = x;
        ends[i] = x + width;
        // Negative spacing can break the order: after 10 to 110, a width of 20 at spacing -90 lies
        // at 20 to 40, and ends could no longer be searched by halving.
        if (i > 0 && (starts[i] < starts[i - 1] || ends[i] < ends[i - 1])) edgesInOrder = false;
        x += width;
    }
    lastLookedAt = rects.size();
    if (fitContentWidth)
        if (auto* own = GetComponent<RectTransform>()) own->SetSize({x + padding.right, own->Size().y});
    // Read after the object's own width was set; otherwise the new width would look like a change
    // and the row would be placed again.
    applied = CurrentInputs();
}

std::optional<std::span<SceneObject* const>> HorizontalLayoutGroup::ChildrenWithin(const Rect& own, const Rect& area) const {
    // nullopt means the row cannot tell, while an empty span means no child is in the area. The
    // version test also keeps an outdated list from being handed out.
    if (!placesEveryActiveChild || !edgesInOrder || gatheredVersion != Object().ChildrenVersion()) return std::nullopt;
    // A unit of slack on each side: the caller tests each child's own rectangle exactly.
    const float left = area.x - own.x - 1, right = area.x + area.width - own.x + 1;
    // With edges 10 to 110 and 115 to 165, a left of 111 skips the first child, and a right of 163
    // still takes in the second, which starts before it.
    const auto first = std::upper_bound(ends.begin(), ends.end(), left) - ends.begin();
    const auto last = std::lower_bound(starts.begin(), starts.end(), right) - starts.begin();
    askedFirst = static_cast<std::size_t>(first);
    // Kept from falling below first, so an empty result still narrows the next check to the margin
    // around that place.
    askedLast = static_cast<std::size_t>(std::max(first, last));
    if (last <= first) return std::span<SceneObject* const>{};
    return std::span<SceneObject* const>(placed).subspan(static_cast<std::size_t>(first), static_cast<std::size_t>(last - first));
}
