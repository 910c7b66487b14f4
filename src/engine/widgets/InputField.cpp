/*
 * Holds UTF-8 text and the typing focus. While focused, Update turns typed text and Backspace into
 * SetText calls, and SetText limits, stores, shows and announces the result. Return and
 * deselection both end the edit through DeactivateInputField.
 */
#include "engine/widgets/InputField.h"

#include "engine/core/Input.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/Display.h"
#include "engine/platform/Utf8.h"
#include "engine/platform/Window.h"
#include "engine/widgets/EventSystem.h"
#include "engine/widgets/Text.h"

namespace {
// Removes the last character; a broken tail counts as one character per byte.
void PopCharacter(std::string& text) {
    if (text.empty()) return;
    // Steps back over at most three continuation bytes, since a UTF-8 character has at most four:
    // for C3 A9 it stops at C3 and both bytes go together.
    std::size_t at = text.size() - 1;
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80 && text.size() - at < 4) --at;
    const std::u32string tail = Utf8::Decode(std::string_view(text).substr(at));
    if (tail.size() == 1 && tail[0] != Utf8::replacement) text.erase(at);
    else text.pop_back();
}
}  // namespace

void InputField::OnCreate() {
    Selectable::OnCreate();
    UpdateLabel();
}

void InputField::OnDisable() {
    Selectable::OnDisable();
    // Losing focus by being disabled raises no onEndEdit.
    if (focused) {
        focused = false;
        if (Window* window = Display::CurrentWindow()) window->StopTextInput();
        UpdateLabel();
    }
}

void InputField::SetText(const std::string& value) {
    std::string limited = value;
    if (characterLimit > 0) {
        // Counted in decoded characters, so the cut never splits one: limit 2 turns "añb" into
        // "añ", which is three bytes.
        const std::u32string chars = Utf8::Decode(value);
        if (chars.size() > static_cast<std::size_t>(characterLimit))
            limited = Utf8::Encode(std::u32string_view(chars).substr(0, static_cast<std::size_t>(characterLimit)));
    }
    // Compared after the cut, so typing at the limit raises nothing.
    if (limited == text) return;
    text = limited;
    UpdateLabel();
    onValueChanged.Raise(text);
}

void InputField::ActivateInputField() {
    if (focused || !IsInteractable()) return;
    focused = true;
    if (Window* window = Display::CurrentWindow()) window->StartTextInput();
    if (EventSystem* system = EventSystem::Current()) system->SetSelected(&Object());
    UpdateLabel();
}

void InputField::DeactivateInputField() {
    if (!focused) return;
    // Cleared before the listeners run, so a call back into this method returns at once and
    // onEndEdit is raised once per edit.
    focused = false;
    if (Window* window = Display::CurrentWindow()) window->StopTextInput();
    UpdateLabel();
    onEndEdit.Raise(text);
}

void InputField::Update() {
    if (!focused) return;
    // Typed text goes in first, so a Backspace in the same frame removes its last character.
    if (!Input::TypedText().empty()) SetText(text + Input::TypedText());
    if (Input::GetKeyDown(KeyCode::Backspace) && !text.empty()) {
        std::string shorter = text;
        PopCharacter(shorter);
        SetText(shorter);
    }
    if (Input::GetKeyDown(KeyCode::Return)) DeactivateInputField();
}

void InputField::OnPointerClick(const PointerEventData&) { ActivateInputField(); }

void InputField::OnDeselect() { DeactivateInputField(); }

void InputField::UpdateLabel() {
    // The cursor bar exists in the label alone, never in the stored text.
    if (Text* label = textComponent.Get()) label->text = focused ? text + "|" : text;
    if (Graphic* hint = placeholder.Get()) hint->SetEnabled(text.empty() && !focused);
}

void InputField::Describe(nlohmann::ordered_json& out) const {
    Selectable::Describe(out);
    // The round trip replaces broken bytes, as JSON output needs valid UTF-8.
    out["text"] = Utf8::Encode(Utf8::Decode(text));
    out["focused"] = focused;
}
