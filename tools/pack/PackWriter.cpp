/*
 * Writes the built-in resources from a catalogue: master databases, text table, thumbnail atlas,
 * embedded videos and the list of database digests. Databases, pictures and videos are first made
 * in a temporary file beside their target, then handed to ReplaceIfChanged, which swaps them in
 * only when the contents differ; texts are compared in memory by WriteIfChanged. Either way an
 * unchanged target is not rewritten, only made readable by all. WriteHashList reads the databases
 * back, so it must come after WriteMasterDatabase has run for each phase.
 */
#include "PackWriter.h"

#include "ProgressBar.h"
#include "engine/platform/FileSystem.h"
#include "engine/storage/AtomicFile.h"
#include "engine/storage/Md5.h"
#include "masterdata/MasterData.h"

#include <SDL.h>
#include <SDL_image.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace fs = std::filesystem;

namespace PackWriter {

namespace {

constexpr int cellWidth = 256;
constexpr int cellHeight = 144;
constexpr int atlasColumns = 8;

// The INSERT statements in FillDatabase name no columns, so the column order here must match their
// parameter numbers; a column added or moved needs its binding changed too.
const char* const schema =
    "CREATE TABLE app_identification (app_identification_mid TEXT NOT NULL, identification_google TEXT,"
    " identification_apple TEXT, google_play_uri TEXT, app_store_uri TEXT, use_app INTEGER NOT NULL,"
    " beta_versions TEXT NOT NULL, prod_versions TEXT NOT NULL, beta_versions_google TEXT NOT NULL,"
    " prod_versions_google TEXT NOT NULL, beta_versions_apple TEXT NOT NULL, prod_versions_apple TEXT NOT NULL);"
    "CREATE TABLE songs (songs_mid INTEGER NOT NULL, file_name TEXT, name TEXT, category TEXT, release_date TEXT,"
    " length TEXT, view_count INTEGER NOT NULL, customize TEXT);"
    "CREATE TABLE ui_text (ui_text_mid TEXT NOT NULL, ko_kr TEXT, en_us TEXT, fr_fr TEXT, es_es TEXT, zh_cn TEXT);";

// Makes an empty, closed file and hands over its path, so that SQLite, SDL or a file copy can open
// it by name. From then on the caller owns the file and must move or remove it.
Result<fs::path> TemporaryBeside(const fs::path& target) {
    auto file = FileSystem::File::CreateTemporaryBeside(target, FileSystem::ReadableByAll);
    if (!file) return file.TakeFailure();
    fs::path path = file->Path();
    if (Status closed = file->Close(); !closed) return closed.TakeFailure();
    return path;
}

struct SqliteCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StatementCloser {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementCloser>;

Status Exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) == SQLITE_OK) return Status::Ok();
    std::string text = error ? error : sqlite3_errmsg(db);
    sqlite3_free(error);
    return Fail(text);
}

Result<Statement> Prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) return Fail(sqlite3_errmsg(db));
    return Statement(statement);
}

// Indexes count from 1. SQLITE_TRANSIENT makes SQLite copy the bytes, so the string may go away
// before the step. An empty string is stored as empty text, not as NULL.
void BindText(sqlite3_stmt* statement, int index, const std::string& text) {
    sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// Runs one INSERT and readies the statement for the next row. The step's code is kept because
// reset and clear follow it; clearing sets the parameters back to NULL, so no value carries over
// from the row before.
Status StepAndReset(sqlite3* db, sqlite3_stmt* statement) {
    int code = sqlite3_step(statement);
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    if (code != SQLITE_DONE) return Fail(sqlite3_errmsg(db));
    return Status::Ok();
}

Status FillDatabase(sqlite3* db, const Catalogue& catalogue) {
    // The journal mode has to be set before BEGIN, as SQLite does not change it inside a
    // transaction. Without a journal a failed fill cannot be rolled back; that is acceptable
    // because WriteMasterDatabase fills a temporary file and deletes it on failure.
    if (Status s = Exec(db, "PRAGMA journal_mode=OFF; BEGIN;"); !s) return s;
    if (Status s = Exec(db, schema); !s) return s;

    auto apps = Prepare(db, "INSERT INTO app_identification VALUES (?,?,?,?,?,?,?,?,?,?,?,?)");
    if (!apps) return apps.TakeFailure();
    for (const auto& app : catalogue.apps) {
        sqlite3_stmt* s = apps->get();
        const std::string* texts[] = {&app.app_identification_mid, &app.identification_google, &app.identification_apple,
                                      &app.google_play_uri, &app.app_store_uri};
        for (int i = 0; i < 5; ++i) BindText(s, i + 1, *texts[i]);
        sqlite3_bind_int(s, 6, app.use_app);
        const std::string* lists[] = {&app.beta_versions, &app.prod_versions, &app.beta_versions_google,
                                      &app.prod_versions_google, &app.beta_versions_apple, &app.prod_versions_apple};
        // Parameters 1 to 5 are the texts, 6 is use_app, and the six lists take 7 (i = 0) to 12 (i
        // = 5).
        for (int i = 0; i < 6; ++i) BindText(s, i + 7, *lists[i]);
        if (Status st = StepAndReset(db, s); !st) return st;
    }

    auto songs = Prepare(db, "INSERT INTO songs VALUES (?,?,?,?,?,?,?,?)");
    if (!songs) return songs.TakeFailure();
    for (const auto& song : catalogue.songs) {
        sqlite3_stmt* s = songs->get();
        sqlite3_bind_int(s, 1, song.songs_mid);
        // No value becomes NULL, whereas an empty name stays an empty string; BindText alone could
        // not express the difference.
        if (song.file_name) BindText(s, 2, *song.file_name);
        else sqlite3_bind_null(s, 2);
        BindText(s, 3, song.name);
        BindText(s, 4, song.category);
        BindText(s, 5, song.release_date);
        BindText(s, 6, song.length);
        sqlite3_bind_int64(s, 7, song.view_count);
        BindText(s, 8, song.customize);
        if (Status st = StepAndReset(db, s); !st) return st;
    }

    auto texts = Prepare(db, "INSERT INTO ui_text VALUES (?,?,?,?,?,?)");
    if (!texts) return texts.TakeFailure();
    for (const auto& text : catalogue.texts) {
        if (!text.inMaster) continue;
        sqlite3_stmt* s = texts->get();
        const std::string* fields[] = {&text.key, &text.ko_kr, &text.en_us, &text.fr_fr, &text.es_es, &text.zh_cn};
        for (int i = 0; i < 6; ++i) BindText(s, i + 1, *fields[i]);
        if (Status st = StepAndReset(db, s); !st) return st;
    }
    return Exec(db, "COMMIT;");
}

// Cheap checks come first: a target that is absent or of another size differs without any hashing.
// The two digest failures are not alike: an unreadable new file (a) is an error, but an unreadable
// old one (b) counts as different, so that it gets replaced.
Result<bool> SameContents(const fs::path& a, const fs::path& b) {
    std::error_code error;
    if (!fs::exists(b, error)) return false;
    if (fs::file_size(a, error) != fs::file_size(b, error)) return false;
    auto digestA = Md5::OfFile(a);
    if (!digestA) return digestA.TakeFailure();
    auto digestB = Md5::OfFile(b);
    if (!digestB) return false;
    return digestA.Value() == digestB.Value();
}

}  // namespace

// Creates the folder with its missing parents and opens just those to all; folders that were there
// before keep their mode. The missing ones are noted before create_directories, since afterwards
// they could not be told apart. For "/out/a/b" with only "/out" present, the list is "/out/a/b",
// "/out/a".
Status MakeFolders(const fs::path& folder) {
    std::vector<fs::path> missing;
    std::error_code error;
    for (fs::path at = folder; !at.empty() && !fs::exists(at, error); at = at.parent_path()) {
        missing.push_back(at);
        // A root is its own parent, so without this the walk would never end if the root itself
        // did not exist.
        if (at == at.parent_path()) break;
    }
    fs::create_directories(folder, error);
    if (error) return Fail(fmt::format("cannot create {}: {}", folder.string(), error.message()));
    constexpr fs::perms enterable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec;
    for (const fs::path& made : missing) {
        fs::permissions(made, enterable, error);
        if (error) return Fail(fmt::format("cannot open {} to all: {}", made.string(), error.message()));
    }
    return Status::Ok();
}

Status MakeReadableByAll(const fs::path& file) {
    std::error_code error;
    fs::permissions(file, FileSystem::ReadableByAll, error);
    if (error) return Fail(fmt::format("cannot make {} readable by all: {}", file.string(), error.message()));
    return Status::Ok();
}

// Takes over the temporary file: it is either moved to the target or removed, so callers do no
// clean-up after this call. The file must be complete and closed by then, as its contents are
// hashed.
Status ReplaceIfChanged(const fs::path& temporary, const fs::path& target) {
    auto same = SameContents(temporary, target);
    std::error_code error;
    if (!same) {
        fs::remove(temporary, error);
        return same.TakeFailure();
    }
    if (same.Value()) {
        fs::remove(temporary, error);
        return MakeReadableByAll(target);  // an earlier run may have left it owner-only
    }
    // Whatever wrote the temporary file (a copy keeps its source's mode), the result is for all.
    Status replaced = MakeReadableByAll(temporary);
    if (replaced) replaced = FileSystem::ReplaceDurably(temporary, target);
    if (!replaced) fs::remove(temporary, error);
    return replaced;
}

Status WriteIfChanged(const fs::path& target, std::string_view bytes) {
    std::error_code error;
    if (fs::exists(target, error) && fs::file_size(target, error) == bytes.size()) {
        std::ifstream in(target, std::ios::binary);
        std::string current((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (current == bytes) return MakeReadableByAll(target);
    }
    return WriteFileAtomically(target, bytes, FileSystem::ReadableByAll);
}

Status WriteMasterDatabase(const fs::path& target, const Catalogue& catalogue) {
    if (Status made = MakeFolders(target.parent_path()); !made) return made;
    auto temporary = TemporaryBeside(target);
    if (!temporary) return Fail(fmt::format("{}: {}", target.string(), temporary.Error()));
    std::error_code error;
    sqlite3* raw = nullptr;
    // SQLITE_OPEN_CREATE is not needed: the file already exists, and SQLite takes an empty file as
    // an empty database.
    int code = sqlite3_open_v2(temporary->c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    std::unique_ptr<sqlite3, SqliteCloser> db(raw);
    Status filled = code == SQLITE_OK ? FillDatabase(db.get(), catalogue) : Status(Fail(sqlite3_errstr(code)));
    // The connection must be closed before the file is hashed, moved or removed.
    db.reset();
    if (!filled) {
        fs::remove(temporary.Value(), error);
        return Fail(fmt::format("{}: {}", target.string(), filled.Error()));
    }
    return ReplaceIfChanged(temporary.Value(), target);
}

// Rows keep the catalogue's order. Fields go in as they are, so a tab or a real line break inside
// one would shift the columns or split the row.
Status WriteTextTable(const fs::path& target, const Catalogue& catalogue) {
    std::string text = "ui_text_mid\tko_kr\ten_us\tfr_fr\tes_es\tzh_cn\n";
    for (const auto& entry : catalogue.texts) {
        if (!entry.inTextTable) continue;
        text += fmt::format("{}\t{}\t{}\t{}\t{}\t{}\n", entry.key, entry.ko_kr, entry.en_us, entry.fr_fr, entry.es_es, entry.zh_cn);
    }
    if (Status made = MakeFolders(target.parent_path()); !made) return made;
    return WriteIfChanged(target, text);
}

Status WriteThumbnailAtlas(const fs::path& folder, const Catalogue& catalogue) {
    std::vector<const CatalogueSong*> pictured;
    for (const auto& song : catalogue.songs)
        if (song.file_name && !song.file_name->empty()) pictured.push_back(&song);
    int count = static_cast<int>(pictured.size());
    // Fewer songs than a full row narrow the picture: 3 songs give 3 columns, 768 x 144. 10 songs
    // give 8 columns and (10 + 7) / 8 = 2 rows, 2048 x 288. With no songs both counts are held at
    // 1, so the surface is one blank cell and has no zero side.
    int columns = std::max(1, std::min(atlasColumns, count));
    int rows = std::max(1, (count + columns - 1) / columns);
    int width = columns * cellWidth;
    int height = rows * cellHeight;

    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> atlas(
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32), SDL_FreeSurface);
    if (!atlas) return Fail(fmt::format("cannot make the {}x{} atlas picture: {}", width, height, SDL_GetError()));
    SDL_FillRect(atlas.get(), nullptr, SDL_MapRGBA(atlas->format, 0, 0, 0, 0));

    nlohmann::ordered_json table;
    table["image"] = "thumbnailatlas.png";
    table["width"] = width;
    table["height"] = height;
    table["sprites"] = nlohmann::ordered_json::array();
    ProgressBar progress("thumbnails", pictured.size());
    for (int i = 0; i < count; ++i) {
        const CatalogueSong& song = *pictured[static_cast<std::size_t>(i)];
        std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> picture(IMG_Load(song.thumbnail.c_str()), SDL_FreeSurface);
        if (!picture) return Fail(fmt::format("song {}: cannot read the thumbnail {}: {}", song.songs_mid, song.thumbnail.string(), IMG_GetError()));
        // Cells fill row by row: with 8 columns, picture 9 (counted from 0) lands at x = (9 % 8) *
        // 256 = 256 and y = (9 / 8) * 144 = 144.
        SDL_Rect cell{(i % columns) * cellWidth, (i / columns) * cellHeight, cellWidth, cellHeight};
        // Copies colour and alpha as they are; blending onto the transparent ground would darken
        // half-transparent pixels.
        SDL_SetSurfaceBlendMode(picture.get(), SDL_BLENDMODE_NONE);
        if (SDL_BlitScaled(picture.get(), nullptr, atlas.get(), &cell) != 0)
            return Fail(fmt::format("song {}: cannot scale the thumbnail: {}", song.songs_mid, SDL_GetError()));
        table["sprites"].push_back({{"name", *song.file_name}, {"x", cell.x}, {"y", cell.y}, {"width", cell.w}, {"height", cell.h}});
        progress.Step(*song.file_name);
    }
    progress.Finish();

    // Nothing is written until every thumbnail has been drawn, so an unreadable picture leaves the
    // old atlas and table in place.
    if (Status made = MakeFolders(folder); !made) return made;
    std::error_code error;
    fs::path target = folder / "thumbnailatlas.png";
    auto temporary = TemporaryBeside(target);
    if (!temporary) return temporary.TakeFailure();
    if (IMG_SavePNG(atlas.get(), temporary->c_str()) != 0) {
        fs::remove(temporary.Value(), error);
        return Fail(fmt::format("cannot write {}: {}", target.string(), IMG_GetError()));
    }
    if (Status s = ReplaceIfChanged(temporary.Value(), target); !s) return s;
    return WriteIfChanged(folder / "thumbnailatlas.json", table.dump(2) + "\n");
}

Status CopyEmbeddedVideos(const fs::path& root, const Catalogue& catalogue) {
    std::size_t total = 0;
    for (const auto& song : catalogue.songs) total += song.embed ? 1 : 0;
    ProgressBar progress("videos", total);
    for (const auto& song : catalogue.songs) {
        if (!song.embed) continue;
        // File name "a1" with the video "/in/clip.mp4" goes to a1/a1.mp4 under the root. The name
        // is dereferenced directly, so an embedded song must have one.
        fs::path target = root / *song.file_name / (*song.file_name + song.video.extension().string());
        if (Status made = MakeFolders(target.parent_path()); !made) return made;
        auto temporary = TemporaryBeside(target);
        if (!temporary) return temporary.TakeFailure();
        std::error_code error;
        fs::copy_file(song.video, temporary.Value(), fs::copy_options::overwrite_existing, error);
        if (error) {
            fs::remove(temporary.Value(), error);
            return Fail(fmt::format("song {}: cannot copy {}: {}", song.songs_mid, song.video.string(), error.message()));
        }
        if (Status s = ReplaceIfChanged(temporary.Value(), target); !s) return s;
        progress.Step(*song.file_name);
    }
    return Status::Ok();
}

// Makes one line per phase, in the order given: file name, tab, digest. A database that cannot be
// read fails the whole list, and the old list then stays as it was.
Status WriteHashList(const fs::path& folder, const std::vector<std::string>& phases) {
    std::string text;
    for (const auto& phase : phases) {
        std::string name = MasterData::DatabaseFileName(phase);
        auto digest = MasterData::CalculateMD5FromFile(folder / name);
        if (!digest) return digest.TakeFailure();
        text += name + "\t" + digest.Value() + "\n";
    }
    return WriteIfChanged(folder / "master_data_hash.txt", text);
}

}  // namespace PackWriter
