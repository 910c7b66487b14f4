#pragma once
// The root of a drawn interface: its subtree is drawn in sibling order. Canvases that are not
// inside another canvas are drawn by ascending sortingOrder (equal orders: in the order of their
// scenes and roots), so a higher order draws on top and gets the pointer first. A disabled
// canvas draws nothing and takes no pointer events.

#include "engine/core/Component.h"
#include "engine/widgets/UiRenderer.h"

class Canvas : public Component {
public:
    int sortingOrder = 0;

    void OnCreate() override { UiRenderer::Install(); }

    void Describe(nlohmann::ordered_json& out) const override {
        out["enabled"] = IsEnabled();
        out["sortingOrder"] = sortingOrder;
    }
};
