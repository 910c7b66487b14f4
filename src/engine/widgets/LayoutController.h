#pragma once
// A component that places its object's children; asked to do so before the children are drawn or
// hit-tested.

class ILayoutController {
public:
    virtual ~ILayoutController() = default;
    virtual void ApplyLayout() = 0;
};
