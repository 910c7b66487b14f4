/*
 * Sends each message or restart request to a replacement function if one is set, and otherwise to
 * the popup or the application restart. The replacements are shared by the whole process.
 */
#include "bundles/BundleMessages.h"

#include "common/ApplicationRestart.h"
#include "ui/MessageBoxPopup.h"

namespace {
// Built on first use, so a setter called during another file's static initialization finds the
// function already constructed.
BundleMessages::ShowFunction& Show() {
    static BundleMessages::ShowFunction show;
    return show;
}
BundleMessages::Action& Restart() {
    static BundleMessages::Action restart;
    return restart;
}
}  // namespace

void BundleMessages::ShowMessageBox(const std::string& message, Action onClickYes) {
    if (Show()) {
        Show()(message, std::move(onClickYes));
        return;
    }
    MessageBoxPopup::ShowMessageBox(message, onClickYes ? Action(std::move(onClickYes)) : Action());
}

void BundleMessages::ReStartApplication() {
    if (Restart()) {
        Restart()();
        return;
    }
    ApplicationRestart::Request();
}

void BundleMessages::SetShowMessageBox(ShowFunction show) { Show() = std::move(show); }
void BundleMessages::SetReStartApplication(Action restart) { Restart() = std::move(restart); }
