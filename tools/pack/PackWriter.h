#pragma once
// What songs-pack writes. Every output goes to a temporary file in its folder first and replaces
// the old file by rename; an output whose bytes did not change is left untouched (same time), so
// the application sees equal digests and skips its copy. Everything is served to others (a web
// server runs as its own user): files are readable by all (0644) and the folders the tool makes
// can be entered by all (0755), whatever the umask.

#include "Catalogue.h"

#include <filesystem>

namespace PackWriter {

// The master database of one phase: tables songs, app_identification and ui_text, rows in
// catalogue order.
Status WriteMasterDatabase(const std::filesystem::path& target, const Catalogue& catalogue);
// The shipped text table: a header, then key and the five languages, TAB-separated.
Status WriteTextTable(const std::filesystem::path& target, const Catalogue& catalogue);
// thumbnailatlas.png and thumbnailatlas.json in the folder: every song thumbnail scaled into a cell.
Status WriteThumbnailAtlas(const std::filesystem::path& folder, const Catalogue& catalogue);
// <root>/<file_name>/<file_name>.<ext> for each embedded song.
Status CopyEmbeddedVideos(const std::filesystem::path& root, const Catalogue& catalogue);
// master_data_hash.txt beside the databases: "<file name> TAB <md5>" per phase.
Status WriteHashList(const std::filesystem::path& folder, const std::vector<std::string>& phases);

// Creates `folder` with its missing parents, each made 0755.
Status MakeFolders(const std::filesystem::path& folder);
// Makes an existing file 0644.
Status MakeReadableByAll(const std::filesystem::path& file);
// Puts `temporary` in place of `target` unless both hold the same bytes (then drops it).
Status ReplaceIfChanged(const std::filesystem::path& temporary, const std::filesystem::path& target);
Status WriteIfChanged(const std::filesystem::path& target, std::string_view bytes);

}  // namespace PackWriter
