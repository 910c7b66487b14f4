/*
 * Fills the label and registers each given action on its own button before activating the object;
 * a null action registers nothing, and missing widgets are skipped.
 */
#include "ui/YesNoPopup.h"

#include "engine/core/SceneObject.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Text.h"

void YesNoPopup::Open(const std::string& message, const Action& onClickYes, const Action& onClickNo) {
    if (Text* label = text.Get()) label->text = message;
    if (Button* yes = yesButton.Get(); yes && onClickYes) yesActions.Register(*yes, onClickYes);
    if (Button* no = noButton.Get(); no && onClickNo) noActions.Register(*no, onClickNo);
    Object().SetActive(true);
}
