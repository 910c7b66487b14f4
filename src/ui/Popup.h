#pragma once
// Base of the popup manager's popups: the back key (Escape) closes the popup, by deactivating its
// object, without running any of its callbacks.

#include "engine/core/Component.h"

class Popup : public Component {
public:
    void Update() override;
    bool IsAtRest() const override { return true; }  // acts on the back key alone
};
