#pragma once
// On a text label: shows the localized text of a key set in the scene, from the first frame on.

#include "engine/core/Component.h"

#include <string>

class UITextDisplayer : public Component {
public:
    std::string uiTextKey;

    void OnStart() override;
};
