#pragma once
// The song catalogue in memory, by songs_mid. Filled at start-up, read-only afterwards.
//
// Thumbnails, filters and the player keep records (and views of their texts) for as long as they
// live, which may be longer than the table they came from: a new load or a Clear starts a new
// table and keeps every earlier one until the process ends, so nothing handed out is ever freed.
// A load happens once a run, or again after a restart, so the kept tables cost little.

#include "engine/db/Database.h"
#include "masterdata/MasterDictionary.h"
#include "masterdata/MasterInfoSongs.h"

#include <cstdint>
#include <memory>
#include <vector>

class MasterTableSongs {
public:
    using Dictionary = MasterDictionary<std::int32_t, MasterInfoSongs>;

    // Starts a new empty dictionary; the earlier one is kept (see above).
    MasterTableSongs();
    Status Load(const Database& connection);

    // Null when absent or before any load.
    static const MasterInfoSongs* GetInfo(std::int32_t songsMid);
    // Null before any load. Callers enumerate it in row order and never change it.
    static const Dictionary* GetDic();
    // Back to the never-loaded state; the earlier dictionary is kept (see above).
    static void Clear();

private:
    static void KeepEarlierTable();

    static std::shared_ptr<Dictionary> mstTableSongs;
    static std::vector<std::shared_ptr<const Dictionary>> earlierTables;
};
