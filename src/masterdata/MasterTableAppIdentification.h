#pragma once
// The family's applications in memory, by app_identification_mid (exact, case-sensitive keys).

#include "engine/db/Database.h"
#include "masterdata/MasterDictionary.h"
#include "masterdata/MasterInfoAppIdentification.h"

#include <optional>
#include <string>

class MasterTableAppIdentification {
public:
    using Dictionary = MasterDictionary<std::string, MasterInfoAppIdentification>;

    // Replaces the dictionary with a new empty one.
    MasterTableAppIdentification();
    Status Load(const Database& connection);

    static const MasterInfoAppIdentification* GetInfo(const std::string& appIdentificationMid);
    static const Dictionary* GetDic();
    static void Clear();

private:
    static std::optional<Dictionary> mstTableAppIdentification;
};
