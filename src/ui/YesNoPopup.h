#pragma once
// The popup manager's question with a Yes and a No button.

#include "common/Action.h"
#include "engine/core/LifeToken.h"
#include "ui/ButtonActions.h"
#include "ui/Popup.h"

#include <string>

class Button;
class Text;

class YesNoPopup : public Popup {
public:
    WeakRef<Text> text;
    WeakRef<Button> yesButton;
    WeakRef<Button> noButton;

    // Shows the text; each action given is registered on its button once.
    void Open(const std::string& message, const Action& onClickYes, const Action& onClickNo);

private:
    ButtonActions yesActions;
    ButtonActions noActions;
};
