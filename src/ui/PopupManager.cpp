/*
 * Keeps one hidden copy of each popup and reuses it: opening hides the popup opened before,
 * records the new one in popupObj, fills in its text and actions, then activates it.
 */
#include "ui/PopupManager.h"

#include "ui/OkPopup.h"
#include "ui/YesNoPopup.h"

void PopupManager::OnCreate() {
    // Last among its siblings, so its popups draw above them.
    if (SceneObject* parent = Object().Parent(); parent && Object().GetSiblingIndex() + 1 != parent->ChildCount())
        Object().SetAsLastSibling();
    // An empty template gives null, so that popup's reference stays unset and a later request for
    // it returns early, after the previous popup has been closed.
    auto copy = [this](const Prefab& prefab) -> SceneObject* {
        if (!prefab) return nullptr;
        SceneObject& made = Instantiate(prefab, &Object());
        made.SetActive(false);
        return &made;
    };
    if (SceneObject* ok = copy(okPopupTemplate)) okPopupObj = ok;
    if (SceneObject* yesNo = copy(yesNoPopupTemplate)) yesNoPopupObj = yesNo;
}

void PopupManager::OpenWithOkButton(const std::string& text, const Action& onClickOk) {
    if (popupObj) Close();
    popupObj = okPopupObj;
    SceneObject* popup = popupObj.Get();
    if (!popup) return;
    if (auto* ok = popup->GetComponent<OkPopup>()) ok->Open(text, onClickOk);
    popup->SetActive(true);
}

void PopupManager::OpenWithYesNoButtons(const std::string& text, const Action& onClickYes, const Action& onClickNo) {
    if (popupObj) Close();
    popupObj = yesNoPopupObj;
    SceneObject* popup = popupObj.Get();
    if (!popup) return;
    if (auto* yesNo = popup->GetComponent<YesNoPopup>()) yesNo->Open(text, onClickYes, onClickNo);
    popup->SetActive(true);
}

void PopupManager::Close() {
    // Only hides the object: popupObj still refers to it, and the next request of its kind shows
    // the same copy.
    if (SceneObject* popup = popupObj.Get()) popup->SetActive(false);
}

void PopupManager::Describe(nlohmann::ordered_json& out) const {
    if (SceneObject* popup = popupObj.Get()) out["open"] = popup->name;
}
