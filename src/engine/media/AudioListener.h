#pragma once
// Marks the object that hears the scene's sounds. Only one should be enabled at a time.

#include "engine/core/Component.h"

class AudioListener : public Component {
public:
    void Describe(nlohmann::ordered_json& out) const override { out["enabled"] = IsEnabled(); }
};
