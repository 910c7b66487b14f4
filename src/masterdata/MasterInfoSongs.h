#pragma once
// A song of the catalogue, as stored (row) and as the rest of the application uses it (record).

#include "engine/db/RowMapper.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

// Texts view the row being read; the load copies them into the table's text pool.
struct master_info_songs_tmp {
    std::int32_t songs_mid = 0;
    std::optional<std::string_view> file_name = std::string_view();
    std::optional<std::string_view> name = std::string_view();
    std::optional<std::string_view> category = std::string_view();
    std::optional<std::string_view> release_date = std::string_view();
    std::optional<std::string_view> length = std::string_view();
    std::int64_t view_count = 0;
    std::optional<std::string_view> customize = std::string_view();

    static constexpr std::string_view TableName = "songs";
    static constexpr std::string_view KeyColumn = "songs_mid";
    static constexpr auto Columns() {
        using R = master_info_songs_tmp;
        return std::make_tuple(DbColumn("songs_mid", &R::songs_mid), DbColumn("file_name", &R::file_name),
                               DbColumn("name", &R::name), DbColumn("category", &R::category),
                               DbColumn("release_date", &R::release_date), DbColumn("length", &R::length),
                               DbColumn("view_count", &R::view_count), DbColumn("customize", &R::customize));
    }
};

// The texts are views into the songs dictionary's text pool, which lives as long as the record: for
// the rest of the process (earlier tables are kept when a load replaces them).
struct MasterInfoSongs {
    std::int32_t SongsMid = 0;
    // Also the name of the song's bundle, clip and thumbnail picture. No value (NULL in the
    // database) means the song has no video; the catalogue leaves it out.
    std::optional<std::string_view> FileName = std::string_view();
    std::string_view Name;
    std::string_view Category;
    std::string_view ReleaseDate;  // "YYYY-MM-DD", possibly followed by a time; newest first compares texts
    std::string_view Length;       // display text, shown as stored
    std::int64_t ViewCount = 0;
    std::string_view Customize;    // non-empty: the song belongs to the customize group
};
