#include "ui/ShowKidsLock.h"

#include "common/CommonExtension.h"
#include "engine/widgets/Button.h"
#include "ui/KidLockPopup.h"
#include "ui/MessageBoxPopup.h"
#include "ui/YesNoPopupAttacher.h"

void ShowKidsLock::OnCreate() {
    button = GetComponent<Button>();
    if (Button* own = button.Get()) own->onClick.Add(this, &ShowKidsLock::OnClick);
}

void ShowKidsLock::OnDestroy() {
    if (Button* own = button.Get()) own->onClick.Remove(this, &ShowKidsLock::OnClick);
}

void ShowKidsLock::OnClick() { KidLockPopup::ShowKidsLockPopup(&ShowKidsLock::OnKidsUnlock); }

// The application manager's question-then-open operation, reached as the launcher buttons reach it.
// Its confirming button would be a child's next tap if it always sat in one place.
void ShowKidsLock::OnKidsUnlock(bool passed) {
    if (!passed || !YesNoPopupAttacher::showMessageToOpenUrl) return;
    MessageBoxPopup::SidesAtRandomForNextBox();
    YesNoPopupAttacher::showMessageToOpenUrl(CommonExtension::ToLocalizedText("LAUNCHER_PROFILE"), SchemeMsgType::Profile);
}
