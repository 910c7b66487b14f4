#pragma once
// Keeps the master database up to date and loads its tables; survives every scene change.
// Minimal for now: the flags the application shell reads and sets.

#include "engine/core/Component.h"

class MasterDataLoader : public Component {
public:
    static inline bool IsLoaded = false;
    // Take the master database from a bundle instead of the web.
    static inline bool useAssetbundle = true;
};
