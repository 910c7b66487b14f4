#pragma once
// Lets the back key (Escape) press a button. Enabled bindings form one stack shared by all: the
// binding enabled last answers, the others wait; a disabled binding leaves the stack wherever it
// is. One press of the back key does one thing: it presses one button, even when that press
// disables the binding on top, and none at all when a popup took the press to close itself.

#include "engine/core/Component.h"
#include "engine/core/LifeToken.h"

#include <cstdint>
#include <vector>

class Button;

class BackButtonKeyBinding : public Component {
public:
    struct Entry {
        WeakRef<Button> button;
        // The binding that pushed the entry: it leaves by this identity, which still holds while
        // it is being destroyed, when the weak reference to its button already reads as empty.
        // Compared, never followed.
        const BackButtonKeyBinding* binding = nullptr;
    };
    static inline std::vector<Entry> backButtonStack;
    WeakRef<Button> button;

    // A popup that closes when the back key goes down calls this in that frame, so that the
    // key's release presses no bound button.
    static void TakePress();

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;
    bool IsAtRest() const override { return true; }  // acts on the back key alone

private:
    static void ForgetAnEarlierRun();

    static constexpr std::uint64_t never = static_cast<std::uint64_t>(-1);

    static inline std::uint64_t answeredFrame = never;
    static inline std::uint64_t pressDownFrame = never;  // the last frame the key went down
    static inline std::uint64_t takenFrame = never;      // the last frame a popup took the press
};
