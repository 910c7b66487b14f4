#pragma once
// The popup manager's message with one OK button.

#include "common/Action.h"
#include "engine/core/LifeToken.h"
#include "ui/ButtonActions.h"
#include "ui/Popup.h"

#include <string>

class Button;
class Text;

class OkPopup : public Popup {
public:
    WeakRef<Text> text;
    WeakRef<Button> okButton;

    // Shows the text; onClickOk, if given, is registered on the OK button once.
    void Open(const std::string& message, const Action& onClickOk);

private:
    ButtonActions okActions;
};
