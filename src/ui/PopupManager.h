#pragma once
// The in-scene popups (an OK popup and a Yes/No popup) under one parent, such as a canvas. The
// templates are copied under the manager's own object when it is created, hidden; at most one
// popup is recorded as open.

#include "common/Action.h"
#include "engine/core/Component.h"
#include "engine/core/LifeToken.h"
#include "engine/core/SceneObject.h"

#include <string>

class PopupManager : public Component {
public:
    Prefab okPopupTemplate;     // scene setting, may be empty
    Prefab yesNoPopupTemplate;  // scene setting, may be empty
    WeakRef<SceneObject> okPopupObj;
    WeakRef<SceneObject> yesNoPopupObj;
    WeakRef<SceneObject> popupObj;  // the popup last opened

    void OnCreate() override;

    void OpenWithOkButton(const std::string& text, const Action& onClickOk);
    void OpenWithYesNoButtons(const std::string& text, const Action& onClickYes, const Action& onClickNo);
    void Close();
    void Describe(nlohmann::ordered_json& out) const override;
};
