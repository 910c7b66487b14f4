#pragma once
// Places its object's children in a row, left to right in sibling order, each at its own size;
// inactive children are skipped and take no room. With fitContentWidth the object's own width
// becomes the row's width (a scroll view's content grows with its thumbnails).
//
// The children taking part are gathered again only when the children change (see
// SceneObject::ChildrenVersion); placing them is arithmetic on their rectangles alone, done once a
// frame unless the children, the settings or the object's rectangle changed since (a child's
// rectangle changed by hand later in the same frame is put back in the next one), so a long row
// costs little per frame, and drawing can ask which children meet the visible area.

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

private:
    struct Inputs {
        std::uint64_t frame = ~std::uint64_t{0}, childrenVersion = 0;
        RectOffset padding;
        float spacing = 0;
        VerticalChildAlignment childAlignment = VerticalChildAlignment::Middle;
        bool fitContentWidth = true;
        Rect area;
        bool operator==(const Inputs&) const = default;
    };
    Inputs CurrentInputs() const;
    void GatherChildren();

    // The children taking part, in sibling order, with their rectangles and where the last layout
    // put their left and right edges (from the object's left edge).
    std::vector<SceneObject*> placed;
    std::vector<RectTransform*> rects;
    std::vector<float> starts, ends;
    std::uint64_t gatheredVersion = ~std::uint64_t{0};
    bool placesEveryActiveChild = true;
    bool edgesInOrder = true;  // lefts and rights never go back, so the visible ones can be searched for
    Inputs applied;            // what the last layout was worked out from
};
