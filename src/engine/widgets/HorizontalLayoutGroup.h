#pragma once
// Places its object's children in a row, left to right in sibling order, each at its own size;
// inactive children are skipped and take no room. With fitContentWidth the object's own width
// becomes the row's width (a scroll view's content grows with its thumbnails).
//
// The children taking part are gathered again only when the children change (see
// SceneObject::ChildrenVersion); placing them all is arithmetic on their rectangles alone, done
// when the children, the settings or the object's size changed. In the frames between, only the
// children near the area drawing last asked for (see ChildrenWithin; all of them when nobody asked)
// are looked at: one moved by hand is put back, one resized or re-anchored by hand places the row
// again. A long scrolling row thus costs per frame what is on screen, not what it holds; a child
// changed by hand far off screen is followed once it comes near.

#include "engine/core/Component.h"
#include "engine/widgets/LayoutController.h"

#include <cstdint>
#include <vector>

class RectTransform;

struct RectOffset {
    float left = 0, right = 0, top = 0, bottom = 0;
    bool operator==(const RectOffset&) const = default;
};

enum class VerticalChildAlignment { Upper, Middle, Lower };

class HorizontalLayoutGroup : public Component, public ILayoutController {
public:
    RectOffset padding;
    float spacing = 0;
    VerticalChildAlignment childAlignment = VerticalChildAlignment::Middle;
    bool fitContentWidth = true;

    void ApplyLayout() override;
    void LateUpdate() override { ApplyLayout(); }
    // Its children move only when something else changed them (their frames run anyway).
    bool IsAtRest() const override { return true; }
    std::optional<std::span<SceneObject* const>> ChildrenWithin(const Rect& own, const Rect& area) const override;
    // The row's width: padding, active children and the spacing between them.
    float PreferredWidth() const;
    // Children whose rectangles the last ApplyLayout looked at.
    std::size_t LastLookedAt() const { return lastLookedAt; }
    // How many children beyond each end of the asked-for area are looked at every frame.
    static constexpr std::size_t nearbyMargin = 8;

private:
    // What placing every child depends on (where the row is does not count: a scroll moves it).
    struct Inputs {
        std::uint64_t childrenVersion = ~std::uint64_t{0};
        RectOffset padding;
        float spacing = 0;
        VerticalChildAlignment childAlignment = VerticalChildAlignment::Middle;
        bool fitContentWidth = true;
        Vector2 areaSize;
        bool operator==(const Inputs&) const = default;
    };
    Inputs CurrentInputs() const;
    void GatherChildren();
    void PlaceAll();
    // Puts back the nearby children moved by hand; false when one was resized or re-anchored.
    bool NearbyChildrenAsPlaced();
    float AlignY() const;
    float OffsetY() const;

    // The children taking part, in sibling order, with their rectangles and where the last layout
    // put their left and right edges (from the object's left edge).
    std::vector<SceneObject*> placed;
    std::vector<RectTransform*> rects;
    std::vector<float> starts, ends;
    std::uint64_t gatheredVersion = ~std::uint64_t{0};
    bool placesEveryActiveChild = true;
    bool edgesInOrder = true;  // lefts and rights never go back, so the visible ones can be searched for
    Inputs applied;            // what the last layout was worked out from
    std::uint64_t checkedFrame = ~std::uint64_t{0};
    // The children drawing last asked for ([first, last) of placed); none asked: every child.
    mutable std::size_t askedFirst = 0, askedLast = ~std::size_t{0};
    std::size_t lastLookedAt = 0;
};
