#pragma once
// On a text label: shows the localized text of a key set in the scene, from the first frame on.

#include "engine/core/Component.h"

#include <string>

class TextLocalizer : public Component {
public:
    std::string key;

    void OnStart() override;

    // Sets the text label on the component's object, if any, to the localized text of the key.
    static void ShowOn(const Component& component, const std::string& key);
};
