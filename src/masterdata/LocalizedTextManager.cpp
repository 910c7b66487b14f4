/*
 * Keeps the shipped table in one static optional, which the first lookup by key fills through
 * LoadTable and ParseTable. Each record carries the texts of all five languages and the current
 * one is picked at every lookup, so changing the language needs no reload. Only Reset empties the
 * optional again.
 */
#include "masterdata/LocalizedTextManager.h"

#include "bundles/Resources.h"
#include "common/CommonExtension.h"
#include "engine/core/Log.h"
#include "masterdata/MasterTableUiText.h"

#include <array>

std::optional<LocalizedTextManager::Dictionary> LocalizedTextManager::mstTableUiText;

namespace {
// Any program holding this manager looks its texts up here from the start; the lookup slot is a
// function-local static, so the order of static initialisation does not matter.
[[maybe_unused]] const bool installed = (LocalizedTextManager::Install(), true);
}  // namespace

std::int32_t LocalizedTextManager::Language() { return TextLanguage::Current(); }

void LocalizedTextManager::SetLanguage(std::int32_t language) { TextLanguage::Set(language); }

std::string LocalizedTextManager::GetText(const std::string& key) {
    if (!mstTableUiText) LoadTable();
    const MasterInfoUiText* record = mstTableUiText->Find(key);
    // Asked only when the key is missing: a shipped record whose text is empty in the current
    // language still counts as found.
    if (!record) record = MasterTableUiText::GetInfo(key);
    if (record) return GetText(*record);
    Log::Info("not found UiText key : {}", key);
    return key;
}

std::string LocalizedTextManager::GetText(const MasterInfoUiText& record) {
    switch (TextLanguage::Current()) {
    case French: return record.FrFr;
    case Korean: return record.KoKr;
    case Spanish: return record.EsEs;
    case ChineseSimplified: return record.ZhCn;
    // English, and also any number without a case of its own.
    default: return record.EnUs;
    }
}

void LocalizedTextManager::LoadTable() {
    if (mstTableUiText) return;
    Install();
    // Filled before the resource is read, so a missing table leaves an empty dictionary: GetText
    // can dereference it, and later lookups do not try the resource again.
    mstTableUiText.emplace();
    auto asset = Resources::Load<TextAsset>(TablePath);
    if (!asset) {
        Log::Info("not found LocalTable : [{}]", TablePath);
        return;
    }
    mstTableUiText = ParseTable(asset->Text());
}

void LocalizedTextManager::Install() {
    CommonExtension::SetTextLookup([](const std::string& key) { return GetText(key); });
}

LocalizedTextManager::Dictionary LocalizedTextManager::ParseTable(std::string_view text, ParseReport* report) {
    Dictionary table;
    ParseReport counts;
    std::size_t lineNumber = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        // Steps past the line break, and also ends the loop after a last line without one: for
        // "a\nb" the second line has end 3, start becomes 4, and 4 is not below the size of 3.
        start = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (lineNumber == 1) continue;  // the header

        std::array<std::string_view, 6> fields;
        std::size_t count = 0;
        std::size_t from = 0;
        while (count < fields.size()) {
            std::size_t tab = line.find('\t', from);
            // Five tabs give the six fields. The sixth stops at a further tab, so extra columns
            // are dropped; an empty line yields one empty field and is therefore counted as short.
            fields[count++] = line.substr(from, tab == std::string_view::npos ? std::string_view::npos : tab - from);
            if (tab == std::string_view::npos) break;
            from = tab + 1;
        }
        if (count < fields.size()) {
            ++counts.shortLines;
            Log::Warning("{} line {}: {} fields instead of 6, skipped", TablePath, lineNumber, count);
            continue;
        }
        // Filled by position, so the column order must match the record's member order. The
        // strings are copies, since the views point into the caller's text.
        MasterInfoUiText record{std::string(fields[0]), std::string(fields[1]), std::string(fields[2]),
                                std::string(fields[3]), std::string(fields[4]), std::string(fields[5])};
        if (!table.TryAdd(record.UiTextMid, record)) {
            ++counts.repeatedKeys;
            Log::Warning("{} line {}: the key {} was given before, line skipped", TablePath, lineNumber, fields[0]);
        }
    }
    if (report) *report = counts;
    return table;
}

const LocalizedTextManager::Dictionary* LocalizedTextManager::Table() {
    // The pointer leads into the static optional, so it must not be used after Reset.
    return mstTableUiText ? &*mstTableUiText : nullptr;
}

void LocalizedTextManager::Reset() {
    mstTableUiText.reset();
    TextLanguage::Set(English);
}
