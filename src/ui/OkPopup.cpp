/*
 * Fills the label and registers the action before activating the object; a missing label, button
 * or action is skipped.
 */
#include "ui/OkPopup.h"

#include "engine/core/SceneObject.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Text.h"

void OkPopup::Open(const std::string& message, const Action& onClickOk) {
    if (Text* label = text.Get()) label->text = message;
    if (Button* ok = okButton.Get(); ok && onClickOk) okActions.Register(*ok, onClickOk);
    Object().SetActive(true);
}
