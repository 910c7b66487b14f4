#pragma once
// The catalogue's and the player's own words, in the interface language: the text table's when it
// has the key, else the built-in text of that language (English for a language without one).

#include <cstdint>
#include <string>
#include <string_view>

class CatalogueTexts {
public:
    static constexpr std::string_view NewBadge = "SONGS_NEW_BADGE";
    static constexpr std::string_view AutoPlay = "PLAYER_AUTOPLAY";
    static constexpr std::string_view MostViewed = "FILTER_MOST_VIEWED";
    static constexpr std::string_view Newest = "FILTER_NEWEST";
    static constexpr std::string_view Favorites = "FILTER_FAVORITES";
    static constexpr std::string_view SearchHint = "SEARCH_HINT";
    static constexpr std::string_view NoResult = "SEARCH_NO_RESULT";

    static std::string Text(std::string_view key);
    // The built-in text; the key itself when there is none.
    static std::string BuiltIn(std::string_view key, std::int32_t language);
};
