/*
 * Builds a fresh SQLite file with three tables and fills only the songs table, through one
 * prepared statement inside one transaction, so the rows are committed together rather than one by
 * one.
 */
#pragma once
// A master database of made-up songs for the benchmarks: "song_00001"... named "Song number N",
// twelve categories, release dates spread over fifteen years, view counts up to 999. The newest
// song can be given instead of the first made-up one (a song the benchmark stores for real).

#include <fmt/format.h>
#include <sqlite3.h>

#include <filesystem>
#include <optional>
#include <string>

namespace SyntheticSongs {

struct Song {
    std::string file;
    std::string name;
    std::string releaseDate;
};

inline void Write(const std::filesystem::path& path, int songs, const std::string& length,
                  const std::optional<Song>& newest = std::nullopt) {
    // The CREATE TABLE statements have no IF NOT EXISTS and would fail on a leftover file; a
    // missing file is no error here.
    std::filesystem::remove(path);
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db,
                 "CREATE TABLE app_identification (prod_versions_apple TEXT, beta_versions_apple TEXT,"
                 " prod_versions_google TEXT, beta_versions_google TEXT, prod_versions TEXT, beta_versions TEXT,"
                 " use_app INTEGER, app_store_uri TEXT, google_play_uri TEXT, identification_apple TEXT,"
                 " identification_google TEXT, app_identification_mid TEXT);"
                 "CREATE TABLE songs (songs_mid INTEGER, file_name TEXT, name TEXT, category TEXT, release_date TEXT,"
                 " length TEXT, view_count INTEGER, customize TEXT);"
                 "CREATE TABLE ui_text (ui_text_mid TEXT, en_us TEXT, ko_kr TEXT, zh_cn TEXT, es_es TEXT, fr_fr TEXT);"
                 "BEGIN",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO songs VALUES (?, ?, ?, ?, ?, ?, ?, '')", -1, &insert, nullptr);
    // The remainders keep dates valid, as days stop at 28: song 1 gets 2011-02-02, song 419 gets
    // 2024-12-28, the latest possible.
    for (int i = 1; i <= songs; ++i) {
        Song song{fmt::format("song_{:05}", i), fmt::format("Song number {}", i),
                  fmt::format("20{:02}-{:02}-{:02}", 10 + i % 15, 1 + i % 12, 1 + i % 28)};
        // Replaces the three texts only; id, category and view count still come from i. The
        // caller's date must be after 2024-12-28 to be sure of being newest.
        if (i == 1 && newest) song = *newest;
        const std::string category = fmt::format("Category{}", i % 12);
        sqlite3_bind_int(insert, 1, i);
        // SQLite copies the text, since these strings die with each pass while bindings outlive
        // the reset.
        sqlite3_bind_text(insert, 2, song.file.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, song.name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 4, category.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 5, song.releaseDate.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 6, length.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 7, i % 1000);
        sqlite3_step(insert);
        // A stepped statement must be reset before it takes new bindings.
        sqlite3_reset(insert);
    }
    // An unfinalized statement would make sqlite3_close refuse with SQLITE_BUSY.
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

}  // namespace SyntheticSongs
