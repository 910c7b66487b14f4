/*
 * Turns a content author's JSON or CSV description into a checked Catalogue. Read loads the file,
 * picks ParseCsv or ParseJson by extension, then runs Check and puts the file name in front of a
 * failure from either step. ParseCsv rebuilds each line as a JSON object, so ReadSong sets the
 * rules for songs in both forms. The readers judge one value at a time by presence, type and
 * range; Check judges what needs the whole catalogue or the disk, such as duplicate keys and media
 * files. ParseJson and ParseCsv called directly give an unchecked catalogue.
 */
#include "Catalogue.h"

#include "engine/assets/ResourceFolder.h"
#include "engine/platform/Utf8.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>
#include <set>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Texts are stored on one line each; a real line break is written as backslash + "n".
std::string OneLine(std::string text) {
    // A CR is dropped and an LF becomes two characters, so "a", CR, LF, "b" turns into the four
    // characters a, \, n, b. WriteTextTable depends on this, as it ends each row with a line
    // break.
    std::string out;
    for (char c : text) {
        if (c == '\n') out += "\\n";
        else if (c != '\r') out.push_back(c);
    }
    return out;
}

Result<std::string> Text(const json& object, const char* member, const std::string& where, bool required = false) {
    auto found = object.find(member);
    // Missing and null count as the same thing: an empty text, or a failure when `required`. An
    // empty text that is present passes even then; `required` asks for the member, not for
    // content.
    if (found == object.end() || found->is_null()) {
        if (required) return Fail(fmt::format("{}: \"{}\" is missing", where, member));
        return std::string();
    }
    if (!found->is_string()) return Fail(fmt::format("{}: \"{}\" must be a text", where, member));
    return OneLine(found->get<std::string>());
}

template <class T>
Result<T> Integer(const json& object, const char* member, const std::string& where, bool required) {
    auto found = object.find(member);
    // An absent member that is not required gives 0. A null is found, so unlike in Text it goes on
    // to the type check and is refused.
    if (found == object.end()) {
        if (required) return Fail(fmt::format("{}: \"{}\" is missing", where, member));
        return T{0};
    }
    if (!found->is_number_integer()) return Fail(fmt::format("{}: \"{}\" must be an integer", where, member));
    // A number above the signed range is held unsigned; read as signed it would wrap (2^64 - 1 to -1).
    bool fits = found->is_number_unsigned()
                    ? found->get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<T>::max())
                    : found->get<std::int64_t>() >= std::numeric_limits<T>::min() &&
                          found->get<std::int64_t>() <= std::numeric_limits<T>::max();
    // For a 32-bit T, 3000000000 is held unsigned and exceeds 2147483647, so it is refused; -5 is
    // held signed and passes. Numbers from ParseCsv arrive signed even when positive, so both
    // branches are in use.
    if (!fits) return Fail(fmt::format("{}: \"{}\" is out of range", where, member));
    return static_cast<T>(found->get<std::int64_t>());
}

// A version list: an array of texts or one ";"-separated text.
Result<std::string> VersionList(const json& object, const char* member, const std::string& where) {
    // ["1.0", "1.1"] becomes "1.0;1.1", and an empty list becomes an empty text. A single text is
    // taken as it stands, separators included.
    auto found = object.find(member);
    if (found == object.end() || found->is_null()) return std::string();
    if (found->is_string()) return found->get<std::string>();
    if (!found->is_array()) return Fail(fmt::format("{}: \"{}\" must be a list of texts", where, member));
    std::string joined;
    for (std::size_t i = 0; i < found->size(); ++i) {
        if (!(*found)[i].is_string()) return Fail(fmt::format("{}: \"{}\" must be a list of texts", where, member));
        std::string piece = (*found)[i].get<std::string>();
        if (piece.find(';') != std::string::npos)
            return Fail(fmt::format("{}: \"{}\": a version may not hold \";\"", where, member));
        if (i) joined += ';';
        joined += piece;
    }
    return joined;
}

fs::path Media(const std::string& relative, const fs::path& folder) {
    // Joining an empty name to the folder would give the folder's own path; callers test for an
    // empty path to see that no media was named.
    if (relative.empty()) return {};
    fs::path path(relative);
    return path.is_absolute() ? path : folder / path;
}

// Unwraps a Result into `target`, or makes the enclosing function return the failure. The do/while
// makes it one statement, which lets it stand as the `else` branch in ReadApp. `expression` must
// not use a variable called result_, as it would meet the one declared here.
#define TRY_ASSIGN(target, expression)                   \
    do {                                                 \
        auto result_ = (expression);                     \
        if (!result_) return result_.TakeFailure();      \
        target = std::move(result_.Value());             \
    } while (false)

Result<CatalogueSong> ReadSong(const json& entry, std::size_t index, const fs::path& folder) {
    std::string where = fmt::format("songs[{}]", index);
    if (!entry.is_object()) return Fail(where + ": must be an object");
    CatalogueSong song;
    // Read first: once the id is known, later failures name the song by it instead of by its place
    // in the list.
    TRY_ASSIGN(song.songs_mid, Integer<std::int32_t>(entry, "songs_mid", where, true));
    where = fmt::format("song {}", song.songs_mid);
    // Three cases are kept apart: null leaves file_name without a value, a text sets it, and an
    // absent member is refused. An empty text is kept as a value, so code that needs a usable name
    // has to test for both no value and empty.
    if (auto found = entry.find("file_name"); found != entry.end() && !found->is_null()) {
        if (!found->is_string()) return Fail(where + ": \"file_name\" must be a text or null");
        song.file_name = found->get<std::string>();
    } else if (found == entry.end()) {
        return Fail(where + ": \"file_name\" is missing (write null for a song without video)");
    }
    TRY_ASSIGN(song.name, Text(entry, "name", where, true));
    TRY_ASSIGN(song.category, Text(entry, "category", where, true));
    TRY_ASSIGN(song.release_date, Text(entry, "release_date", where, true));
    TRY_ASSIGN(song.length, Text(entry, "length", where));
    TRY_ASSIGN(song.view_count, Integer<std::int64_t>(entry, "view_count", where, false));
    TRY_ASSIGN(song.customize, Text(entry, "customize", where));
    std::string video, thumbnail;
    TRY_ASSIGN(video, Text(entry, "video", where));
    TRY_ASSIGN(thumbnail, Text(entry, "thumbnail", where));
    song.video = Media(video, folder);
    song.thumbnail = Media(thumbnail, folder);
    if (auto embed = entry.find("embed"); embed != entry.end()) {
        if (!embed->is_boolean()) return Fail(where + ": \"embed\" must be true or false");
        song.embed = embed->get<bool>();
    }
    return song;
}

Result<CatalogueApp> ReadApp(const json& entry, std::size_t index) {
    std::string where = fmt::format("app_identification[{}]", index);
    if (!entry.is_object()) return Fail(where + ": must be an object");
    CatalogueApp app;
    TRY_ASSIGN(app.app_identification_mid, Text(entry, "app_identification_mid", where, true));
    TRY_ASSIGN(app.identification_google, Text(entry, "identification_google", where));
    TRY_ASSIGN(app.identification_apple, Text(entry, "identification_apple", where));
    TRY_ASSIGN(app.google_play_uri, Text(entry, "google_play_uri", where));
    TRY_ASSIGN(app.app_store_uri, Text(entry, "app_store_uri", where));
    // use_app may be written as true or false as well as a number; true is stored as 1. Anything
    // else goes to Integer, which gives 0 when the member is absent and refuses a text or null.
    if (auto use = entry.find("use_app"); use != entry.end() && use->is_boolean()) app.use_app = use->get<bool>() ? 1 : 0;
    else TRY_ASSIGN(app.use_app, Integer<std::int32_t>(entry, "use_app", where, false));
    TRY_ASSIGN(app.beta_versions, VersionList(entry, "beta_versions", where));
    TRY_ASSIGN(app.prod_versions, VersionList(entry, "prod_versions", where));
    TRY_ASSIGN(app.beta_versions_google, VersionList(entry, "beta_versions_google", where));
    TRY_ASSIGN(app.prod_versions_google, VersionList(entry, "prod_versions_google", where));
    TRY_ASSIGN(app.beta_versions_apple, VersionList(entry, "beta_versions_apple", where));
    TRY_ASSIGN(app.prod_versions_apple, VersionList(entry, "prod_versions_apple", where));
    return app;
}

Result<CatalogueText> ReadText(const json& entry, std::size_t index) {
    std::string where = fmt::format("texts[{}]", index);
    if (!entry.is_object()) return Fail(where + ": must be an object");
    CatalogueText text;
    TRY_ASSIGN(text.key, Text(entry, "key", where, true));
    where = "text " + text.key;
    TRY_ASSIGN(text.ko_kr, Text(entry, "ko_kr", where));
    TRY_ASSIGN(text.en_us, Text(entry, "en_us", where));
    TRY_ASSIGN(text.fr_fr, Text(entry, "fr_fr", where));
    TRY_ASSIGN(text.es_es, Text(entry, "es_es", where));
    TRY_ASSIGN(text.zh_cn, Text(entry, "zh_cn", where));
    std::string in;
    TRY_ASSIGN(in, Text(entry, "in", where));
    // Both flags start out true, so each value of "in" only clears the one for the output it
    // leaves out; an absent or empty "in" keeps the text in both.
    if (in == "text_table") text.inMaster = false;
    else if (in == "master") text.inTextTable = false;
    else if (!in.empty() && in != "both") return Fail(where + ": \"in\" must be \"both\", \"text_table\" or \"master\"");
    return text;
}

// RFC 4180 fields: commas, double quotes around fields, "" for a quote inside; CR LF or LF lines.
Result<std::vector<std::vector<std::string>>> CsvRecords(std::string_view text) {
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record;
    std::string field;
    // `quoted` is set while inside quotes, where commas and line breaks are plain text.
    // `fieldStarted` tells a line holding only "" (one empty cell) from a blank line, which gives
    // no record; the field and record are empty in both cases.
    bool quoted = false, fieldStarted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
            // Two quotes in a row stand for one, and the extra ++i skips the second. The cell
            // "b,""c""" therefore reads as b,"c" with the comma kept.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') field += '"', ++i;
            else if (c == '"') quoted = false;
            else field += c;
        } else if (c == '"' && field.empty()) {
            quoted = fieldStarted = true;
        } else if (c == ',') {
            record.push_back(std::move(field)), field.clear(), fieldStarted = true;
        } else if (c == '\n' || c == '\r') {
            // CR LF is taken as one line end; a lone CR ends a line too.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            if (fieldStarted || !field.empty() || !record.empty()) {
                record.push_back(std::move(field)), records.push_back(std::move(record));
            }
            field.clear(), record.clear(), fieldStarted = false;
        } else {
            field += c, fieldStarted = true;
        }
    }
    if (quoted) return Fail("a quoted field is not closed");
    if (fieldStarted || !field.empty() || !record.empty()) record.push_back(std::move(field)), records.push_back(std::move(record));
    return records;
}

// Every text ends up in UTF-8 outputs (the atlas table, the databases), as in the JSON form, which
// cannot hold other bytes; a spreadsheet saved in another encoding is refused before anything is written.
Status CheckUtf8(const std::vector<std::vector<std::string>>& records) {
    const auto& header = records.front();
    for (std::size_t line = 0; line < records.size(); ++line)
        for (std::size_t i = 0; i < records[line].size(); ++i) {
            const std::string& cell = records[line][i];
            if (Utf8::Encode(Utf8::Decode(cell)) == cell) continue;
            // The header line is checked first, so when a later line fails, the column name put in
            // the message has already passed; cells of the header itself, and cells beyond it, go
            // by number.
            std::string what = line == 0 || i >= header.size() ? fmt::format("cell {}", i + 1) : header[i];
            return Fail(fmt::format("line {}: {} is not UTF-8", line + 1, what));
        }
    return {};
}

}  // namespace

Result<Catalogue> Catalogue::Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return Fail(fmt::format("cannot open the catalogue {}", file.string()));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Made absolute here so that the media paths built from it are absolute too and no longer
    // depend on the working directory.
    fs::path folder = fs::absolute(file).parent_path();
    std::string extension = file.extension().string();
    // Only the exact extension .csv selects the CSV reader; any other name is read as JSON.
    auto catalogue = extension == ".csv" ? ParseCsv(text, folder) : ParseJson(text, folder);
    if (!catalogue) return Fail(fmt::format("{}: {}", file.string(), catalogue.Error()));
    if (Status checked = catalogue->Check(); !checked) return Fail(fmt::format("{}: {}", file.string(), checked.Error()));
    return catalogue;
}

Result<Catalogue> Catalogue::ParseJson(std::string_view text, const fs::path& folder) {
    auto document = json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object()) return Fail("the description is not a JSON object");
    Catalogue catalogue;
    if (auto phases = document.find("phases"); phases != document.end()) {
        if (!phases->is_array() || phases->empty()) return Fail("\"phases\" must be a list of phase names");
        // A given list replaces the four default phases rather than adding to them; Check later
        // refuses unknown names.
        catalogue.phases.clear();
        for (const auto& phase : *phases) {
            if (!phase.is_string()) return Fail("\"phases\" must be a list of phase names");
            catalogue.phases.push_back(phase.get<std::string>());
        }
    }
    const std::pair<const char*, int> lists[] = {{"songs", 0}, {"app_identification", 1}, {"texts", 2}};
    for (auto [member, kind] : lists) {
        auto list = document.find(member);
        if (list == document.end()) continue;
        if (!list->is_array()) return Fail(fmt::format("\"{}\" must be a list", member));
        for (std::size_t i = 0; i < list->size(); ++i) {
            if (kind == 0) {
                auto song = ReadSong((*list)[i], i, folder);
                if (!song) return song.TakeFailure();
                catalogue.songs.push_back(std::move(song.Value()));
            } else if (kind == 1) {
                auto app = ReadApp((*list)[i], i);
                if (!app) return app.TakeFailure();
                catalogue.apps.push_back(std::move(app.Value()));
            } else {
                auto entry = ReadText((*list)[i], i);
                if (!entry) return entry.TakeFailure();
                catalogue.texts.push_back(std::move(entry.Value()));
            }
        }
    }
    return catalogue;
}

Result<Catalogue> Catalogue::ParseCsv(std::string_view text, const fs::path& folder) {
    auto records = CsvRecords(text);
    if (!records) return records.TakeFailure();
    if (records->empty()) return Fail("the CSV file has no header line");
    const auto& header = records->front();
    if (Status utf8 = CheckUtf8(*records); !utf8) return utf8.TakeFailure();
    Catalogue catalogue;
    for (std::size_t line = 1; line < records->size(); ++line) {
        const auto& cells = records->at(line);
        if (cells.size() != header.size())
            return Fail(fmt::format("line {}: {} cells, the header has {}", line + 1, cells.size(), header.size()));
        // Each line becomes the JSON object it stands for, so both forms share one reader.
        json entry = json::object();
        for (std::size_t i = 0; i < header.size(); ++i) {
            const std::string& column = header[i];
            const std::string& cell = cells[i];
            // The cell \N stands for null, which a plain empty cell does not: an empty file_name
            // is a value, \N is none.
            if (cell == "\\N") entry[column] = nullptr;
            else if (column == "songs_mid" || column == "view_count") {
                try {
                    std::size_t used = 0;
                    long long value = std::stoll(cell, &used);
                    // stoll stops at the first character it cannot use: "12abc" gives 12 with
                    // `used` at 2, and the comparison with the length 5 refuses it. For an empty
                    // cell or a number out of range stoll itself throws, and the same catch
                    // reports it.
                    if (used != cell.size()) throw std::invalid_argument(cell);
                    entry[column] = value;
                } catch (const std::exception&) {
                    return Fail(fmt::format("line {}: {} must be an integer, not \"{}\"", line + 1, column, cell));
                }
            } else if (column == "embed") entry[column] = cell == "true" || cell == "1";
            else entry[column] = cell;
        }
        auto song = ReadSong(entry, line - 1, folder);
        if (!song) return Fail(fmt::format("line {}: {}", line + 1, song.Error()));
        catalogue.songs.push_back(std::move(song.Value()));
    }
    return catalogue;
}

Status Catalogue::Check() const {
    static const std::set<std::string> knownPhases = {"dev", "alpha", "beta", "prod"};
    for (const auto& phase : phases)
        if (!knownPhases.count(phase)) return Fail(fmt::format("unknown phase \"{}\"", phase));

    std::set<std::int32_t> mids;
    std::set<std::string> fileNames;
    for (const auto& song : songs) {
        std::string where = fmt::format("song {}", song.songs_mid);
        if (!mids.insert(song.songs_mid).second) return Fail(where + ": songs_mid is used twice");
        const std::string& date = song.release_date;
        // Only the shape of the first ten characters counts: "2024-05-01 10:00" passes, "2024-5-1"
        // is too short. Once dateOk is false the loop's other tests are not evaluated, so a short
        // text is not indexed past its end.
        bool dateOk = date.size() >= 10 && date[4] == '-' && date[7] == '-';
        for (int i : {0, 1, 2, 3, 5, 6, 8, 9}) dateOk = dateOk && date.size() > static_cast<std::size_t>(i) && std::isdigit(static_cast<unsigned char>(date[i]));
        if (!dateOk) return Fail(fmt::format("{}: release_date \"{}\" is not YYYY-MM-DD", where, date));
        // Without a file name there is nothing to bundle, embed or picture, so the media checks
        // are skipped.
        if (!song.file_name || song.file_name->empty()) {
            if (song.embed) return Fail(where + ": a song without file_name cannot be embedded");
            continue;
        }
        const std::string& name = *song.file_name;
        // The name becomes a bundle, a folder and an atlas entry: a plain name only.
        if (ResourceFolder::CheckPath(name) || name.find('/') != std::string::npos || name.find('.') != std::string::npos)
            return Fail(fmt::format("{}: file_name \"{}\" is not a plain name", where, name));
        // Two songs with one name would write to the same bundle and the same folder.
        if (!fileNames.insert(name).second) return Fail(fmt::format("{}: file_name \"{}\" is used twice", where, name));
        std::error_code error;
        // Needed for each named song, because WriteThumbnailAtlas loads a picture for it.
        if (song.thumbnail.empty() || !fs::is_regular_file(song.thumbnail, error))
            return Fail(fmt::format("{}: thumbnail {} not found", where, song.thumbnail.string()));
        if (!song.video.empty() && !fs::is_regular_file(song.video, error))
            return Fail(fmt::format("{}: video {} not found", where, song.video.string()));
        // CopyEmbeddedVideos relies on this and on the file_name test above: it uses both members
        // of an embedded song without asking.
        if (song.embed && song.video.empty()) return Fail(where + ": an embedded song needs a video");
    }
    std::set<std::string> apps_;
    for (const auto& app : apps)
        if (!apps_.insert(app.app_identification_mid).second)
            return Fail(fmt::format("app_identification {}: the key is used twice", app.app_identification_mid));
    std::set<std::string> keys;
    for (const auto& text : texts) {
        for (char c : text.key)
            if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
                return Fail(fmt::format("text \"{}\": keys are upper-case letters, digits and _", text.key));
        // The character loop passes an empty key, so it needs its own test.
        if (text.key.empty()) return Fail("a text has an empty key");
        if (!keys.insert(text.key).second) return Fail(fmt::format("text {}: the key is used twice", text.key));
        // WriteTextTable separates its columns with TABs, so one inside a text would push the rest
        // of the row into the wrong columns. Line breaks need no test when the texts came through
        // Text, which has already replaced them.
        for (const std::string* field : {&text.ko_kr, &text.en_us, &text.fr_fr, &text.es_es, &text.zh_cn})
            if (field->find('\t') != std::string::npos) return Fail(fmt::format("text {}: a text may not hold a TAB", text.key));
    }
    return Status::Ok();
}
