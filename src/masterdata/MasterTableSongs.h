#pragma once
// The song catalogue in memory, by songs_mid. Filled once at start-up, read-only afterwards.

#include "engine/db/Database.h"
#include "masterdata/MasterDictionary.h"
#include "masterdata/MasterInfoSongs.h"

#include <cstdint>
#include <optional>

class MasterTableSongs {
public:
    using Dictionary = MasterDictionary<std::int32_t, MasterInfoSongs>;

    // Replaces the dictionary with a new empty one.
    MasterTableSongs();
    Status Load(const Database& connection);

    // Null when absent or before any load.
    static const MasterInfoSongs* GetInfo(std::int32_t songsMid);
    // Null before any load. Callers enumerate it in row order and never change it.
    static const Dictionary* GetDic();
    // Back to the never-loaded state.
    static void Clear();

private:
    static std::optional<Dictionary> mstTableSongs;
};
