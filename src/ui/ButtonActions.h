#pragma once
// The actions a popup has put on one button, so that opening it again with the same action
// removes the earlier registration first: an action is registered once however often it is opened.

#include "common/Action.h"
#include "engine/core/Event.h"

#include <utility>
#include <vector>

class Button;

class ButtonActions {
public:
    // Removes `action` from the button's click handlers if this registered it, then adds it.
    void Register(Button& button, const Action& action);

private:
    std::vector<std::pair<Action, HandlerId>> registered;
};
