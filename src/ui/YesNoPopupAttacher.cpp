/*
 * Listens to the button on its own object from creation to destruction; a click localizes the key
 * and hands the question on.
 */
#include "ui/YesNoPopupAttacher.h"

#include "common/CommonExtension.h"
#include "engine/core/FindObjects.h"
#include "engine/widgets/Button.h"
#include "ui/MessageBoxPopup.h"
#include "ui/PopupManager.h"

void YesNoPopupAttacher::OnCreate() {
    button = GetComponent<Button>();
    popupManager = FindObjectOfType<PopupManager>(IncludeInactive::Yes);
    if (Button* own = button.Get()) own->onClick.Add(this, &YesNoPopupAttacher::OnClick);
}

void YesNoPopupAttacher::OnDestroy() {
    // The weak reference yields null when the button is already gone, and there is then nothing to
    // unhook.
    if (Button* own = button.Get()) own->onClick.Remove(this, &YesNoPopupAttacher::OnClick);
}

void YesNoPopupAttacher::OnClick() {
    const std::string question = CommonExtension::ToLocalizedText(text);
    if (showMessageToOpenUrl) showMessageToOpenUrl(question, schemeMsgType);
    else MessageBoxPopup::ShowMessageBox(question, nullptr, nullptr);
}
