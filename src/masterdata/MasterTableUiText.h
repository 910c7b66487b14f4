#pragma once
// The master database's user-interface texts in memory, by ui_text_mid (exact, case-sensitive).

#include "engine/db/Database.h"
#include "masterdata/MasterDictionary.h"
#include "masterdata/MasterInfoUiText.h"

#include <optional>
#include <string>

class MasterTableUiText {
public:
    using Dictionary = MasterDictionary<std::string, MasterInfoUiText>;

    // Replaces the dictionary with a new empty one.
    MasterTableUiText();
    Status Load(const Database& connection);

    static const MasterInfoUiText* GetInfo(const std::string& uiTextMid);
    static const Dictionary* GetDic();
    static void Clear();

private:
    static std::optional<Dictionary> mstTableUiText;
};
