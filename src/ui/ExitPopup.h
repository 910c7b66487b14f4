#pragma once
// Popups that end the application from their exit button; the back key closes them. An exit
// popup starts hidden.

#include "engine/core/Component.h"

class ClosePopup : public Component {
public:
    void Update() override;
    bool IsAtRest() const override { return true; }  // acts on the back key alone
    void OnClickExit();
};

class ExitPopup : public Component {
public:
    void OnCreate() override;
    void Update() override;
    bool IsAtRest() const override { return true; }  // acts on the back key alone
    void OnClickExit();
};
