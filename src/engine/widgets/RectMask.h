#pragma once
// Clips the drawing and the pointer hits of its object's children to the object's rectangle
// (the viewport of a scroll view).

#include "engine/core/Component.h"

class RectMask : public Component {};
