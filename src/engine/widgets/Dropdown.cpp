/*
 * Keeps a chosen index in step with a caption and builds a temporary list to choose from. Show
 * creates the list as a separate root object with a button per option, and those buttons call back
 * into Hide and SetValue. The list reference is the only record of being open, so IsExpanded turns
 * false as soon as Hide resets it.
 */
#include "engine/widgets/Dropdown.h"

#include "engine/core/SceneObject.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Canvas.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/RectTransform.h"
#include "engine/widgets/Text.h"

#include <algorithm>

void Dropdown::OnCreate() {
    Selectable::OnCreate();
    RefreshShownValue();
}

void Dropdown::OnDisable() {
    Selectable::OnDisable();
    // The list is not a child of this object, so it has to be closed explicitly.
    Hide();
}

void Dropdown::SetValue(int index) {
    // With three options, 7 becomes 2 and -1 becomes 0. Empty options are handled apart because
    // clamp needs an upper bound no lower than 0.
    index = options.empty() ? 0 : std::clamp(index, 0, static_cast<int>(options.size()) - 1);
    if (index == value) return;
    value = index;
    RefreshShownValue();
    onValueChanged.Raise(value);
}

// Call this after editing options directly; a value beyond the list shows an empty caption.
void Dropdown::RefreshShownValue() {
    Text* caption = captionText.Get();
    if (!caption) return;
    caption->text = value >= 0 && value < static_cast<int>(options.size()) ? options[static_cast<std::size_t>(value)] : "";
}

void Dropdown::OnPointerClick(const PointerEventData&) {
    if (!IsInteractable()) return;
    if (IsExpanded()) Hide();
    else Show();
}

void Dropdown::Show() {
    if (IsExpanded() || options.empty()) return;
    const Rect own = RectTransform::RectOf(Object());
    // A canvas of its own on top of everything; a full-screen blocker closes it on a press outside.
    SceneObject& root = SceneObject::Create(Object().name + " List");
    root.AddComponent<Canvas>().sortingOrder = 30000;
    root.AddComponent<RectTransform>().Stretch();
    auto& blocker = root.AddComponent<Image>();
    blocker.color = Color{0, 0, 0, 0};
    // The callbacks hold a weak reference, so a press after the dropdown is gone does nothing.
    WeakRef<Dropdown> self(this);
    root.AddComponent<Button>().onClick.Add([self] {
        if (Dropdown* d = self.Get()) d->Hide();
    });

    const float height = itemHeight * static_cast<float>(options.size());
    // Below the dropdown if it fits, else above, but not past the top. For y 300, height 60 and
    // four 56-unit items, that is 360 if 584 fits, else 76.
    const float top = own.y + own.height + height <= RectTransform::referenceHeight ? own.y + own.height
                                                                                    : std::max(0.0f, own.y - height);
    SceneObject& panel = SceneObject::Create("Items", &root);
    panel.AddComponent<RectTransform>().Place({0, 0}, {own.x, top}, {own.width, height});
    panel.AddComponent<Image>().color = Color{1, 1, 1, 1};
    for (std::size_t i = 0; i < options.size(); ++i) {
        SceneObject& item = SceneObject::Create("Item " + std::to_string(i), &panel);
        item.AddComponent<RectTransform>().Place({0, 0}, {0, itemHeight * static_cast<float>(i)}, {own.width, itemHeight});
        auto& background = item.AddComponent<Image>();
        background.color = static_cast<int>(i) == value ? Color{0.85f, 0.92f, 1, 1} : Color{1, 1, 1, 1};
        const int index = static_cast<int>(i);
        item.AddComponent<Button>().onClick.Add([self, index] {
            if (Dropdown* d = self.Get()) {
                // Closed first, so listeners of the new value find the dropdown collapsed.
                d->Hide();
                d->SetValue(index);
            }
        });
        SceneObject& label = SceneObject::Create("Label", &item);
        label.AddComponent<RectTransform>().Stretch(16, 0, 16, 0);
        auto& text = label.AddComponent<Text>();
        text.text = options[i];
        text.fontSize = fontSize;
        text.alignment = TextAnchor::MiddleLeft;
    }
    list = &root;
}

void Dropdown::Hide() {
    if (SceneObject* open = list.Get()) SceneObject::Destroy(open);
    list.Reset();
}

void Dropdown::Describe(nlohmann::ordered_json& out) const {
    Selectable::Describe(out);
    out["value"] = value;
    if (value >= 0 && value < static_cast<int>(options.size())) out["option"] = options[static_cast<std::size_t>(value)];
    out["expanded"] = IsExpanded();
}
