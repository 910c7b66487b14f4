#pragma once
// The building blocks shared by the scenes built in code: a node with its rectangle, a label in the
// scenes' ink that fits its text to its box, and a rounded button with a label.

#include "engine/widgets/Button.h"
#include "engine/widgets/RectTransform.h"
#include "engine/widgets/Text.h"

#include <string>

class SceneObject;

namespace SceneNodes {
inline constexpr Color ink{0.2f, 0.18f, 0.3f, 1};

SceneObject& Node(const std::string& name, SceneObject* parent, RectTransform*& rect);
Text& Label(const std::string& name, SceneObject& parent, float size, TextAnchor alignment, RectTransform*& rect);
// The interface's click, played through the sound manager whenever the button is clicked.
Button& WithClickSound(Button& button);

// A rounded button placed at `anchor` of its parent, its face in `face`, with a centred label kept
// `labelInset` from its sides (its text and colour set by the caller).
struct Pill {
    Button& button;
    Text& label;
};
Pill PillButton(const std::string& name, SceneObject& parent, Color face, float fontSize, float labelInset, Vector2 anchor,
                Vector2 position, Vector2 size);
}  // namespace SceneNodes
