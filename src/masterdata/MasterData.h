#pragma once
// The master database file: one SQLite file per server phase in the data folder, installed from a
// shipped copy when that differs, and loaded table by table into memory.

#include "engine/assets/TextAsset.h"
#include "engine/core/Result.h"

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

class MasterData {
public:
    // "master_data_<phase>.bytes".
    static std::string DatabaseFileName(std::string_view phase);
    // The data folder + "/" + the file name. A phase that is not a plain name (letters, digits, "_",
    // "-") is refused, so a phase from the server never leaves the data folder.
    static Result<std::filesystem::path> DatabasePath(std::string_view phase);
    // The resource path of the shipped copy: "MasterData/master_data_<phase>".
    static std::string ShippedCopyPath(std::string_view phase);

    // Installs the shipped copy of the phase over the database file, then loads it.
    Status LoadAssetbundle(std::string_view phase);
    // Opens the phase's database file read-only and loads every table this application reads.
    Status Load(std::string_view phase);
    // The same on a given file (also what the content pipeline's inspector runs). Tables load in a
    // fixed order (app_identification, songs, ui_text); a failure ends the load at that table: the
    // tables before it hold their new rows, the failing one the rows read so far, later ones what
    // they held before.
    static Status LoadFile(const std::filesystem::path& path);

    // Makes the file byte-identical to the shipped bytes unless it already is (an equal file is
    // not touched at all). The new contents go to a temporary file in the same folder that is
    // flushed and renamed over the old one, so a failure never leaves a half-written database.
    static Status CopyTextAssetToDatabase(const std::filesystem::path& path, const TextAsset& shipped);

    // Digests as 32 lower-case hexadecimal digits. A file is hashed through a fixed buffer.
    static Result<std::string> CalculateMD5FromFile(const std::filesystem::path& path);
    static std::string CalculateMD5FromByte(std::span<const std::byte> bytes);
    static std::string CalculateMD5FromByte(std::string_view bytes);
    static std::string ConvertBitToString(std::span<const unsigned char> digest);
};
