#pragma once
// A component that places its object's children; asked to do so before the children are drawn or
// hit-tested.

#include "engine/core/Math.h"

#include <optional>
#include <span>

class SceneObject;

class ILayoutController {
public:
    virtual ~ILayoutController() = default;
    virtual void ApplyLayout() = 0;
    // Right after ApplyLayout, with the object's rectangle `own`: the children it placed that may
    // meet `area`, in sibling order, when it placed every active child and knows where they lie;
    // otherwise none, and every child has to be looked at.
    virtual std::optional<std::span<SceneObject* const>> ChildrenWithin(const Rect& /*own*/, const Rect& /*area*/) const {
        return std::nullopt;
    }
};
