/*
 * Looks up a short interface text by key, first in the localized text table and then in a small
 * table compiled in here. Text picks the current language and falls back to BuiltIn, which scans
 * the compiled table and selects the column for the language it is given.
 */
#include "songs/CatalogueTexts.h"

#include "common/CommonExtension.h"
#include "common/TextLanguage.h"

namespace {
struct Texts {
    std::string_view key;
    const char* english;
    const char* korean;
    const char* french;
    const char* spanish;
    const char* chinese;
};

// Entries are filled by position, so their columns must follow the field order of Texts.
constexpr Texts texts[] = {
    {CatalogueTexts::NewBadge, "NEW", "NEW", "NOUV.", "NUEVO", "新"},
    {CatalogueTexts::AutoPlay, "AUTO", "자동", "AUTO", "AUTO", "自动"},
    {CatalogueTexts::MostViewed, "Popular", "인기", "Populaires", "Populares", "热门"},
    {CatalogueTexts::Newest, "New", "최신", "Nouveaux", "Nuevas", "最新"},
    {CatalogueTexts::Favorites, "Hearts", "좋아요", "Favoris", "Favoritas", "收藏"},
    {CatalogueTexts::SearchHint, "Find a song", "노래 찾기", "Chercher une chanson", "Buscar una canción", "找歌曲"},
    {CatalogueTexts::NoResult, "No song is called that", "그런 노래가 없어요", "Aucune chanson ne s'appelle ainsi",
     "Ninguna canción se llama así", "没有这个名字的歌"},
};
}  // namespace

std::string CatalogueTexts::Text(std::string_view key) {
    // The argument of value_or is evaluated even when the table has the key, so BuiltIn must stay
    // cheap and free of side effects.
    return CommonExtension::FindLocalizedText(key).value_or(BuiltIn(key, TextLanguage::Current()));
}

std::string CatalogueTexts::BuiltIn(std::string_view key, std::int32_t language) {
    for (const Texts& entry : texts) {
        if (entry.key != key) continue;
        // Newest in French gives "Nouveaux"; a language without a case here gets the English
        // column.
        switch (language) {
            case TextLanguage::Korean: return entry.korean;
            case TextLanguage::French: return entry.french;
            case TextLanguage::Spanish: return entry.spanish;
            case TextLanguage::ChineseSimplified: return entry.chinese;
            default: return entry.english;
        }
    }
    return std::string(key);
}
