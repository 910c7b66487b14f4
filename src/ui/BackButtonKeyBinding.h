#pragma once
// Lets the back key (Escape) press a button. Enabled bindings form one stack shared by all: the
// binding enabled last answers, the others wait; disabling pops the top entry. One back key
// release presses one button, even when that press disables the binding on top.

#include "engine/core/Component.h"
#include "engine/core/LifeToken.h"

#include <cstdint>
#include <vector>

class Button;

class BackButtonKeyBinding : public Component {
public:
    static inline std::vector<WeakRef<Button>> backButtonStack;
    WeakRef<Button> button;

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

private:
    static inline std::uint64_t answeredFrame = static_cast<std::uint64_t>(-1);
};
