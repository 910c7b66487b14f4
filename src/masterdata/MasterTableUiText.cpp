/*
 * Holds the interface texts in one static optional dictionary that every instance shares. The
 * constructor puts an empty dictionary in place, Load fills it and so must come after it, and the
 * lookups give null while there is none.
 */
#include "masterdata/MasterTableUiText.h"

#include "masterdata/MasterTableLoader.h"

std::optional<MasterTableUiText::Dictionary> MasterTableUiText::mstTableUiText;

// Unlike the song table, emplace destroys the dictionary that was there, so a pointer from GetInfo
// or GetDic must not be kept across a new construction or a Clear.
MasterTableUiText::MasterTableUiText() { mstTableUiText.emplace(); }

Status MasterTableUiText::Load(const Database& connection) {
    return MasterTableLoader::Load<master_info_ui_text_tmp>(
        connection, *mstTableUiText,
        [](master_info_ui_text_tmp&& row) {
            MasterInfoUiText record;
            record.UiTextMid = std::move(row.ui_text_mid);
            // A null translation becomes an empty text, so readers cannot tell the two apart.
            record.KoKr = std::move(row.ko_kr).value_or("");
            record.EnUs = std::move(row.en_us).value_or("");
            record.FrFr = std::move(row.fr_fr).value_or("");
            record.EsEs = std::move(row.es_es).value_or("");
            record.ZhCn = std::move(row.zh_cn).value_or("");
            return record;
        },
        [](const MasterInfoUiText& record) { return record.UiTextMid; });
}

const MasterInfoUiText* MasterTableUiText::GetInfo(const std::string& uiTextMid) {
    return mstTableUiText ? mstTableUiText->Find(uiTextMid) : nullptr;
}

const MasterTableUiText::Dictionary* MasterTableUiText::GetDic() { return mstTableUiText ? &*mstTableUiText : nullptr; }

void MasterTableUiText::Clear() { mstTableUiText.reset(); }
