#pragma once
// Hearts given or taken without the network, kept in the settings store until the next login
// sends them: one change per song (the last one counts), as the text "id:1,id:0,...". A text that
// does not read (a damaged store) loses only the entries it cannot read.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

class PendingFavorites {
public:
    using Changes = std::map<std::int32_t, bool>;  // song id -> heart on

    static Changes Parse(std::string_view text);
    static std::string Format(const Changes& changes);

    // The store's queue.
    static Changes Load();
    static void Record(std::int32_t songsMid, bool isOn);
    static void Clear();
};
