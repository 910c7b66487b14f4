#pragma once
// The one small toolkit the scenes built in code share: the palette, a node with its rectangle, a
// rounded face, labels, and rounded buttons with a label and the interface's click.

#include "engine/widgets/Button.h"
#include "engine/widgets/RectTransform.h"
#include "engine/widgets/ScrollView.h"
#include "engine/widgets/Text.h"

#include <functional>
#include <string>

class PopupManager;
class SceneObject;

class Image;

namespace SceneNodes {
// The palette every scene draws with: a calm, warm look with a few clear colours.
inline constexpr Color ink{0.2f, 0.18f, 0.3f, 1};
inline constexpr Color white{1, 1, 1, 1};
inline constexpr Color cream{1.0f, 0.98f, 0.93f, 1};
inline constexpr Color orange{1.0f, 0.7f, 0.25f, 1};
inline constexpr Color green{0.27f, 0.72f, 0.35f, 1};
inline constexpr Color coral{0.93f, 0.38f, 0.36f, 1};
inline constexpr Color blue{0.24f, 0.53f, 0.95f, 1};

SceneObject& Node(const std::string& name, SceneObject* parent, RectTransform*& rect);
SceneObject& Node(const std::string& name, SceneObject* parent);
// A picture of one colour with rounded corners on the object (its face, or a part's).
Image& Face(SceneObject& object, Color color, float cornerRadius);
// A label in the scenes' ink that fits its text to its box.
Text& Label(const std::string& name, SceneObject& parent, float size, TextAnchor alignment, RectTransform*& rect);
// A label that fills its parent, with its text and colour.
Text& FillingLabel(const std::string& name, SceneObject& parent, const std::string& text, float size, Color color,
                   TextAnchor alignment);
// The interface's click, played through the sound manager whenever the button is clicked.
Button& WithClickSound(Button& button);

// A window that scrolls its content by drag (with inertia), the content a child named
// `contentName` stretched across the other axis and grown by what goes in it. A drag anywhere in
// the window scrolls, between the items too. The caller places the window (`viewRect`).
enum class ScrollAxis { Horizontal, Vertical };
struct ScrollArea {
    SceneObject& view;
    RectTransform& viewRect;
    ScrollView& scroll;
    SceneObject& content;
};
ScrollArea ScrollingWindow(const std::string& name, SceneObject& parent, const std::string& contentName, ScrollAxis axis);

// A full-screen page's heading: a round back button in the top-left corner with an arrow (the back
// key presses it too) and a centred title whose text the page sets.
struct PageHeading {
    Button& closeButton;
    Text& title;
};
PageHeading PageHeader(SceneObject& page, Color buttonFace);

// The popup manager of a scene or page, filling `parent`; `setTemplates` names the popups it
// copies (before it is created, as it copies them then).
PopupManager& Popups(SceneObject& parent, const std::function<void(PopupManager&)>& setTemplates);

// A rounded button placed at `anchor` of its parent, its face in `face`, with a centred label kept
// `labelInset` from its sides (its text and colour set by the caller).
struct Pill {
    Button& button;
    Text& label;
};
Pill PillButton(const std::string& name, SceneObject& parent, Color face, float fontSize, float labelInset, Vector2 anchor,
                Vector2 position, Vector2 size);
// The same with a white caption, as the popups and pages use it.
Button& CaptionPill(const std::string& name, SceneObject& parent, Color face, const std::string& caption, float fontSize,
                    float labelInset, Vector2 anchor, Vector2 position, Vector2 size);
}  // namespace SceneNodes
