#pragma once
// A choice among options shown by index. A click opens a list of the options above everything
// else; choosing one sets the value and closes it, a press outside closes it unchanged.
// onValueChanged gets every new index.

#include "engine/core/Event.h"
#include "engine/widgets/Selectable.h"

#include <string>
#include <vector>

class Text;

class Dropdown : public Selectable, public IPointerClickHandler {
public:
    std::vector<std::string> options;
    Event<int> onValueChanged;
    WeakRef<Text> captionText;
    float itemHeight = 56;
    float fontSize = 28;

    int Value() const { return value; }
    // Clamped to the options; listeners run when the index changes.
    void SetValue(int index);
    void RefreshShownValue();
    bool IsExpanded() const { return list.Get() != nullptr; }
    void Show();
    void Hide();

    void OnCreate() override;
    void OnDisable() override;
    void OnPointerClick(const PointerEventData& event) override;
    void Describe(nlohmann::ordered_json& out) const override;

private:
    int value = 0;
    WeakRef<SceneObject> list;
};
