#pragma once
// What a thumbnail's heart needs of the favourites store: the one seam between the two. The store
// registers itself as `instance` while it exists; without one a heart starts off and every change
// is refused (the heart goes back), so a heart never shows a state nobody keeps.

#include "engine/core/Event.h"

#include <cstdint>

class FavoriteStates {
public:
    static inline FavoriteStates* instance = nullptr;
    // Raised when every state may have changed at once (the server's list arrived): hearts built
    // before then read their state again.
    static inline Event<> OnStatesReplaced;

    virtual ~FavoriteStates() = default;
    virtual bool GetState(std::int32_t songsMid) = 0;
    // False when the change is refused.
    virtual bool SetState(std::int32_t songsMid, bool isOn) = 0;
};
