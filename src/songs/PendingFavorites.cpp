/*
 * Stores the queued heart changes as one text in the settings. Record reads the whole queue,
 * changes one song and writes it all back, while Parse and Format convert between text and map.
 */
#include "songs/PendingFavorites.h"

#include "app/CONFIGIDX.h"
#include "app/ConfigPlayerPrefs.h"

#include <charconv>

// "5:1,7x:0,5:0" gives song 5 off: the second entry is dropped for its id, and the third
// overwrites the first.
PendingFavorites::Changes PendingFavorites::Parse(std::string_view text) {
    Changes changes;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const std::string_view entry = text.substr(0, comma);
        // Moves past the comma before any check, so an entry skipped by `continue` cannot be read
        // again.
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        const std::size_t colon = entry.find(':');
        if (colon == std::string_view::npos) continue;
        std::int32_t id = 0;
        const auto idText = entry.substr(0, colon);
        const auto [end, error] = std::from_chars(idText.data(), idText.data() + idText.size(), id);
        const std::string_view state = entry.substr(colon + 1);
        // from_chars accepts leading digits, so the end is compared too; otherwise "7x" would pass
        // as 7.
        if (error != std::errc() || end != idText.data() + idText.size() || idText.empty()) continue;
        if (state != "0" && state != "1") continue;
        changes[id] = state == "1";
    }
    return changes;
}

std::string PendingFavorites::Format(const Changes& changes) {
    std::string text;
    for (const auto& [id, isOn] : changes) {
        if (!text.empty()) text += ',';
        text += std::to_string(id) + (isOn ? ":1" : ":0");
    }
    return text;
}

PendingFavorites::Changes PendingFavorites::Load() { return Parse(ConfigPlayerPrefs::getString(CONFIGIDX::PENDING_FAVORITES)); }

void PendingFavorites::Record(std::int32_t songsMid, bool isOn) {
    Changes changes = Load();
    changes[songsMid] = isOn;
    ConfigPlayerPrefs::setString(CONFIGIDX::PENDING_FAVORITES, Format(changes));
}

void PendingFavorites::Clear() { ConfigPlayerPrefs::setString(CONFIGIDX::PENDING_FAVORITES, ""); }
