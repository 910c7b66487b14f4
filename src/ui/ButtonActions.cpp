/*
 * Keeps each action beside the handler id the button returned for it, because that id is what
 * removes the handler on a later Register.
 */
#include "ui/ButtonActions.h"

#include "engine/widgets/Button.h"

void ButtonActions::Register(Button& button, const Action& action) {
    if (!action) return;
    for (auto it = registered.begin(); it != registered.end(); ++it)
        if (it->first.SameAs(action)) {
            button.onClick.Remove(it->second);
            registered.erase(it);
            break;
        }
    registered.emplace_back(action, button.onClick.Add([action] { action(); }));
}
