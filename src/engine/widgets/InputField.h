#pragma once
// A one-line text entry. A click gives it the typing focus (the platform's text input is switched
// on); typed text is appended, Backspace removes the last character, Return or a press elsewhere
// ends the edit and raises onEndEdit with the text. onValueChanged gets every change.

#include "engine/core/Event.h"
#include "engine/widgets/Selectable.h"

#include <string>

class Text;

class InputField : public Selectable, public IPointerClickHandler, public IDeselectHandler {
public:
    Event<std::string> onValueChanged;
    Event<std::string> onEndEdit;
    WeakRef<Text> textComponent;
    WeakRef<Graphic> placeholder;  // shown while the text is empty
    int characterLimit = 0;         // in characters; 0: none

    const std::string& GetText() const { return text; }
    // Listeners of onValueChanged run when the text changes.
    void SetText(const std::string& value);
    bool IsFocused() const { return focused; }
    void ActivateInputField();
    void DeactivateInputField();

    void OnCreate() override;
    void OnDisable() override;
    void Update() override;
    // It acts on typed text and keys alone, which keep frames coming by themselves.
    bool IsAtRest() const override { return true; }
    void OnPointerClick(const PointerEventData& event) override;
    void OnDeselect() override;
    void Describe(nlohmann::ordered_json& out) const override;

private:
    void UpdateLabel();

    std::string text;
    bool focused = false;
};
