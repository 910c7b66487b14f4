#include "scenes/SceneNodes.h"

#include "engine/core/SceneObject.h"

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

}  // namespace SceneNodes
