/*
 * Installs the shipped master database in the data folder and loads this application's tables from
 * it. LoadAssetbundle does both steps in order: it copies the shipped bytes over the phase's file
 * unless they already match, then calls Load, which reads that file through LoadFile. Load alone
 * uses whatever file is already there. Each step hands its failure to the caller, and nothing
 * after a failed step runs.
 */
#include "masterdata/MasterData.h"

#include "bundles/Resources.h"
#include "engine/core/Log.h"
#include "engine/db/Database.h"
#include "engine/storage/AtomicFile.h"
#include "engine/storage/DataPaths.h"
#include "engine/storage/Md5.h"
#include "masterdata/LocalizedTextManager.h"
#include "masterdata/MasterTableAppIdentification.h"
#include "masterdata/MasterTableSongs.h"
#include "masterdata/MasterTableUiText.h"

#include <fmt/format.h>

#include <system_error>

namespace {
// The phase becomes part of a file name. Refusing dots, slashes and an empty text keeps that name
// a single component inside the data folder.
bool IsPlainName(std::string_view text) {
    if (text.empty() || text.size() > 64) return false;
    for (char c : text) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}
}  // namespace

// The phase "dev" gives "master_data_dev.bytes".
std::string MasterData::DatabaseFileName(std::string_view phase) { return fmt::format("master_data_{}.bytes", phase); }

Result<std::filesystem::path> MasterData::DatabasePath(std::string_view phase) {
    if (!IsPlainName(phase)) return Fail(fmt::format("the phase \"{}\" is not a plain name", phase));
    return DataPaths::DataFolder() / DatabaseFileName(phase);
}

std::string MasterData::ShippedCopyPath(std::string_view phase) { return fmt::format("MasterData/master_data_{}", phase); }

Status MasterData::LoadAssetbundle(std::string_view phase) {
    auto path = DatabasePath(phase);
    if (!path) return path.TakeFailure();
    auto shipped = Resources::Load<TextAsset>(ShippedCopyPath(phase));
    if (!shipped) return Fail(fmt::format("no shipped master database {}", ShippedCopyPath(phase)));
    Status copied = CopyTextAssetToDatabase(path.Value(), *shipped);
    // A failed copy ends here, so an older file is not loaded in place of the shipped one.
    if (!copied) return copied;
    return Load(phase);
}

Status MasterData::Load(std::string_view phase) {
    auto path = DatabasePath(phase);
    if (!path) return path.TakeFailure();
    return LoadFile(path.Value());
}

Status MasterData::LoadFile(const std::filesystem::path& path) {
    // From now on texts that the shipped table lacks can come from this database.
    LocalizedTextManager::Install();
    auto connection = Database::OpenReadOnly(path.string());
    if (!connection) return connection.TakeFailure();
    // The database also carries the family's other applications' tables; this application never
    // reads them, so only its three are loaded (a broken foreign table cannot stop the start).
    if (Status status = MasterTableAppIdentification().Load(connection.Value()); !status) return status;
    // The tables load one after another, and the first failure returns at once without trying the
    // rest.
    if (Status status = MasterTableSongs().Load(connection.Value()); !status) return status;
    if (Status status = MasterTableUiText().Load(connection.Value()); !status) return status;
    return Status::Ok();
}

Status MasterData::CopyTextAssetToDatabase(const std::filesystem::path& path, const TextAsset& shipped) {
    std::error_code error;
    // The overload with an error code does not throw. If the check itself fails it answers false,
    // and the file is written as if it were missing.
    if (std::filesystem::exists(path, error)) {
        auto current = CalculateMD5FromFile(path);
        // The digests only tell whether the content differs. Any difference brings the shipped
        // copy back, so changes made to the installed file do not survive LoadAssetbundle.
        if (current && current.Value() == CalculateMD5FromByte(shipped.Bytes())) {
            Log::Info("File is same with text asset. skip copying.");
            return Status::Ok();
        }
        // An unreadable file is replaced like a different one.
        if (!current) Log::Warning("{}", current.Error());
    }
    // Reached when the file is missing, different or unreadable.
    Status written = WriteFileAtomically(path, shipped.Bytes());
    if (!written) return Fail(fmt::format("cannot install the master database {}: {}", path.string(), written.Error()));
    return Status::Ok();
}

Result<std::string> MasterData::CalculateMD5FromFile(const std::filesystem::path& path) { return Md5::OfFile(path); }

std::string MasterData::CalculateMD5FromByte(std::span<const std::byte> bytes) { return Md5::OfBytes(bytes); }

std::string MasterData::CalculateMD5FromByte(std::string_view bytes) { return Md5::OfText(bytes); }

// Writes two lower-case digits per byte, high half first, and keeps leading zeros: the byte 10
// becomes "0a". A digest of 16 bytes gives 32 characters, and an empty one gives an empty text.
std::string MasterData::ConvertBitToString(std::span<const unsigned char> digest) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(digest.size() * 2);
    for (unsigned char byte : digest) {
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0x0f]);
    }
    return text;
}
