#pragma once
// Places its object's children in a row, left to right in sibling order, each at its own size;
// inactive children are skipped and take no room. With fitContentWidth the object's own width
// becomes the row's width (a scroll view's content grows with its thumbnails).

#include "engine/core/Component.h"
#include "engine/widgets/LayoutController.h"

struct RectOffset {
    float left = 0, right = 0, top = 0, bottom = 0;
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
    // The row's width: padding, active children and the spacing between them.
    float PreferredWidth() const;
};
