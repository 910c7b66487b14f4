#pragma once
// Button and toggle sounds; lives on the application manager's object. Minimal for now.

#include "engine/core/Component.h"

class SoundManager : public Component {
public:
    static inline SoundManager* instance = nullptr;

    void OnCreate() override { instance = this; }
    void OnDestroy() override {
        if (instance == this) instance = nullptr;
    }
};
