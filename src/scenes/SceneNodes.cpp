#include "scenes/SceneNodes.h"

#include "engine/core/SceneObject.h"
#include "engine/media/GeneratedSounds.h"
#include "engine/widgets/Image.h"
#include "ui/PlayButtonSound.h"

namespace SceneNodes {

SceneObject& Node(const std::string& name, SceneObject* parent, RectTransform*& rect) {
    SceneObject& object = SceneObject::Create(name, parent);
    rect = &object.AddComponent<RectTransform>();
    return object;
}

Text& Label(const std::string& name, SceneObject& parent, float size, TextAnchor alignment, RectTransform*& rect) {
    SceneObject& object = Node(name, &parent, rect);
    Text& text = object.AddComponent<Text>();
    text.fontSize = size;
    text.alignment = alignment;
    text.color = ink;
    text.bestFit = true;
    text.verticalOverflow = VerticalWrapMode::Truncate;
    return text;
}

Button& WithClickSound(Button& button) {
    button.Object().AddComponent<PlayButtonSound>().audioClip = GeneratedSounds::Click();
    return button;
}

Pill PillButton(const std::string& name, SceneObject& parent, Color face, float fontSize, float labelInset, Vector2 anchor,
                Vector2 position, Vector2 size) {
    RectTransform* rect = nullptr;
    SceneObject& object = Node(name, &parent, rect);
    rect->Place(anchor, position, size);
    auto& image = object.AddComponent<Image>();
    image.color = face;
    image.cornerRadius = size.y / 2;
    Button& button = WithClickSound(object.AddComponent<Button>());
    RectTransform* labelRect = nullptr;
    Text& label = Label("Label", object, fontSize, TextAnchor::MiddleCenter, labelRect);
    labelRect->Stretch(labelInset, 0, labelInset, 0);
    return {button, label};
}

}  // namespace SceneNodes
