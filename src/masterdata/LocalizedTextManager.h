#pragma once
// Texts shown from code, by upper-case key, in the current interface language. The shipped text
// table (resource "Table/UI_LOCAL_MSG") wins; keys it lacks come from the master database's ui_text
// table once that is loaded; a key found nowhere comes back as itself.

#include "common/TextLanguage.h"
#include "masterdata/MasterDictionary.h"
#include "masterdata/MasterInfoUiText.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class LocalizedTextManager {
public:
    using Dictionary = MasterDictionary<std::string, MasterInfoUiText>;

    // The interface language's numbers, kept here for the text table's readers.
    static constexpr std::int32_t English = TextLanguage::English;
    static constexpr std::int32_t French = TextLanguage::French;
    static constexpr std::int32_t Korean = TextLanguage::Korean;
    static constexpr std::int32_t Spanish = TextLanguage::Spanish;
    static constexpr std::int32_t ChineseSimplified = TextLanguage::ChineseSimplified;

    static constexpr std::string_view TablePath = "Table/UI_LOCAL_MSG";

    static std::int32_t Language();
    static void SetLanguage(std::int32_t language);

    static std::string GetText(const std::string& key);
    // The record's text in the current language; an empty text stays empty.
    static std::string GetText(const MasterInfoUiText& record);
    // Reads the shipped table once; later calls do nothing.
    static void LoadTable();
    // Makes CommonExtension::ToLocalizedText look texts up here.
    static void Install();

    // The table's rows from its text: a header line, then TAB-separated lines of key, Korean,
    // English, French, Spanish, Simplified Chinese. Short lines are skipped; a repeated key keeps
    // its first line. Every skipped line is reported to the log and counted.
    struct ParseReport {
        std::size_t shortLines = 0;
        std::size_t repeatedKeys = 0;
    };
    static Dictionary ParseTable(std::string_view text, ParseReport* report = nullptr);

    // Null until the table has been read.
    static const Dictionary* Table();
    // Forgets the shipped table and the language (the next lookup reads the table again).
    static void Reset();

private:
    static std::optional<Dictionary> mstTableUiText;
};
