#pragma once
// The building blocks shared by the scenes built in code: a node with its rectangle, and a label
// in the scenes' ink that fits its text to its box.

#include "engine/widgets/RectTransform.h"
#include "engine/widgets/Text.h"

#include <string>

class SceneObject;

namespace SceneNodes {
inline constexpr Color ink{0.2f, 0.18f, 0.3f, 1};

SceneObject& Node(const std::string& name, SceneObject* parent, RectTransform*& rect);
Text& Label(const std::string& name, SceneObject& parent, float size, TextAnchor alignment, RectTransform*& rect);
}  // namespace SceneNodes
