/*
 * Builds the recurring pieces of the scenes out of scene objects and widget components. Node makes
 * an object with its rectangle, Face and Label add what is drawn, and the larger builders combine
 * these into pills, page headings, scrolling windows and a popup manager. Positions count from the
 * anchor with y running downwards. The results are references to components on the objects, so the
 * small result structs can be dropped while the references are kept.
 */
#include "scenes/SceneNodes.h"

#include "engine/core/SceneObject.h"
#include "engine/media/GeneratedSounds.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/RectMask.h"
#include "ui/BackButtonKeyBinding.h"
#include "ui/PlayButtonSound.h"
#include "ui/PopupManager.h"

namespace SceneNodes {

// `rect` is purely an output: whatever it held is overwritten with the new object's rectangle,
// which the caller still has to place or stretch.
SceneObject& Node(const std::string& name, SceneObject* parent, RectTransform*& rect) {
    SceneObject& object = SceneObject::Create(name, parent);
    rect = &object.AddComponent<RectTransform>();
    return object;
}

SceneObject& Node(const std::string& name, SceneObject* parent) {
    RectTransform* rect = nullptr;
    return Node(name, parent, rect);
}

Image& Face(SceneObject& object, Color color, float cornerRadius) {
    auto& image = object.AddComponent<Image>();
    image.color = color;
    image.cornerRadius = cornerRadius;
    return image;
}

Text& Label(const std::string& name, SceneObject& parent, float size, TextAnchor alignment, RectTransform*& rect) {
    SceneObject& object = Node(name, &parent, rect);
    Text& text = object.AddComponent<Text>();
    text.fontSize = size;
    text.alignment = alignment;
    text.color = ink;
    text.bestFit = true;
    // Lines that do not fit the height even so are cut off instead of being drawn over what lies
    // below the box.
    text.verticalOverflow = VerticalWrapMode::Truncate;
    return text;
}

Text& FillingLabel(const std::string& name, SceneObject& parent, const std::string& text, float size, Color color,
                   TextAnchor alignment) {
    // Builds on Label and then overrides it: with bestFit off the text keeps exactly `size`
    // however long it is, while Label's vertical cut still applies.
    RectTransform* rect = nullptr;
    Text& label = Label(name, parent, size, alignment, rect);
    rect->Stretch();
    label.text = text;
    label.color = color;
    label.bestFit = false;
    return label;
}

ScrollArea ScrollingWindow(const std::string& name, SceneObject& parent, const std::string& contentName, ScrollAxis axis) {
    RectTransform* viewRect = nullptr;
    SceneObject& view = Node(name, &parent, viewRect);
    view.AddComponent<Image>().color = Color{1, 1, 1, 0};  // catches the drags between the items
    view.AddComponent<RectMask>();
    ScrollView& scroll = view.AddComponent<ScrollView>();
    RectTransform* contentRect = nullptr;
    SceneObject& content = Node(contentName, &view, contentRect);
    const bool horizontal = axis == ScrollAxis::Horizontal;
    // The content is pinned to the edge where scrolling starts and stretched over the other axis.
    // A vertical list has anchors (0,0) to (1,0): as wide as the window, hung from its top. The
    // zero sizeDelta means no extra width there and no height yet, so whoever adds items must also
    // set the length.
    contentRect->anchorMin = {0, 0};
    contentRect->anchorMax = horizontal ? Vector2{0, 1} : Vector2{1, 0};
    contentRect->pivot = horizontal ? Vector2{0, 0.5f} : Vector2{0.5f, 0};
    contentRect->sizeDelta = {0, 0};
    scroll.content = contentRect;
    scroll.viewport = viewRect;
    scroll.horizontal = horizontal;
    scroll.vertical = !horizontal;
    scroll.inertia = true;
    return {view, *viewRect, scroll, content};
}

PageHeading PageHeader(SceneObject& page, Color buttonFace) {
    constexpr float backSize = 96;
    RectTransform* backRect = nullptr;
    SceneObject& back = Node("CloseButton", &page, backRect);
    backRect->Place({0, 0}, {24, 24}, {backSize, backSize});
    // Half the side as the radius turns the square into a circle: 96 across, corners of 48.
    Face(back, buttonFace, backSize / 2);
    Button& close = WithClickSound(back.AddComponent<Button>());
    back.AddComponent<BackButtonKeyBinding>();
    RectTransform* arrowRect = nullptr;
    Label("Picture", back, backSize * 0.55f, TextAnchor::MiddleCenter, arrowRect).text = "\u2190";
    arrowRect->Stretch();
    RectTransform* titleRect = nullptr;
    Text& title = Label("Title", page, 50, TextAnchor::MiddleCenter, titleRect);
    titleRect->Place({0.5f, 0}, {0, 30}, {760, 84});
    return {close, title};
}

PopupManager& Popups(SceneObject& parent, const std::function<void(PopupManager&)>& setTemplates) {
    // `setTemplates` runs once, during this call, while the object is inactive. Adding the
    // component to an active object would create the manager before its templates are set.
    RectTransform* rect = nullptr;
    SceneObject& object = Node("PopupManager", &parent, rect);
    rect->Stretch();
    object.SetActive(false);
    auto& popups = object.AddComponent<PopupManager>();
    setTemplates(popups);
    object.SetActive(true);
    return popups;
}

Button& WithClickSound(Button& button) {
    // Each call adds a sound component to the button's object, so a button should pass through
    // here once.
    button.Object().AddComponent<PlayButtonSound>().audioClip = GeneratedSounds::Click();
    return button;
}

Pill PillButton(const std::string& name, SceneObject& parent, Color face, float fontSize, float labelInset, Vector2 anchor,
                Vector2 position, Vector2 size) {
    RectTransform* rect = nullptr;
    SceneObject& object = Node(name, &parent, rect);
    rect->Place(anchor, position, size);
    // Half the height as the radius gives fully round ends: a pill 84 high gets 42. The label
    // inset below applies to the left and right sides, not to the height.
    Face(object, face, size.y / 2);
    Button& button = WithClickSound(object.AddComponent<Button>());
    RectTransform* labelRect = nullptr;
    Text& label = Label("Label", object, fontSize, TextAnchor::MiddleCenter, labelRect);
    labelRect->Stretch(labelInset, 0, labelInset, 0);
    return {button, label};
}

Button& CaptionPill(const std::string& name, SceneObject& parent, Color face, const std::string& caption, float fontSize,
                    float labelInset, Vector2 anchor, Vector2 position, Vector2 size) {
    // The label is not returned, so code that changes the caption later has to reach it through
    // the button's "Label" child.
    Pill made = PillButton(name, parent, face, fontSize, labelInset, anchor, position, size);
    made.label.text = caption;
    made.label.color = white;
    return made.button;
}

}  // namespace SceneNodes
