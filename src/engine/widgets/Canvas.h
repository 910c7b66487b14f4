#pragma once
// The root of a drawn interface: its subtree is drawn in sibling order. Canvases that are not
// inside another canvas are drawn by ascending sortingOrder (equal orders: in the order of their
// scenes and roots), so a higher order draws on top and gets the pointer first. A disabled
// canvas draws nothing and takes no pointer events.

#include "engine/core/Component.h"
#include "engine/widgets/UiRenderer.h"

#include <span>
#include <vector>

class Canvas : public Component {
public:
    int sortingOrder = 0;

    Canvas() { instances.push_back(this); }
    ~Canvas() override { std::erase(instances, this); }
    // Every canvas that exists, in creation order (drawing looks them up every frame).
    static std::span<Canvas* const> Instances() { return instances; }

    void OnCreate() override { UiRenderer::Install(); }

    void Describe(nlohmann::ordered_json& out) const override {
        out["enabled"] = IsEnabled();
        out["sortingOrder"] = sortingOrder;
    }

private:
    static inline std::vector<Canvas*> instances;
};
