/*
 * Keeps bundle files in one folder, with the address and the content hash both encoded in the file
 * name. That name is the only record: lookups rebuild it and test whether the file exists, without
 * reading the content again. Store is where content is checked against its hash, before the file
 * is moved in and the address's other versions are removed.
 */
#include "engine/assets/BundleCache.h"

#include "engine/assets/Xxh3.h"

#include <xxhash.h>

#include <fmt/format.h>

#include <algorithm>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {
constexpr std::string_view Suffix = ".bundle";

std::string LowerHash(std::string_view hash) {
    std::string lower(hash);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower;
}
}  // namespace

BundleCache::BundleCache(fs::path folder_) : folder(std::move(folder_)) {}

std::string BundleCache::AddressKey(std::string_view address) {
    // Hashing turns an address with slashes or other special characters into a plain file name.
    // Zero padding keeps the key at 16 digits: 0x1a2b becomes "0000000000001a2b".
    return fmt::format("{:016x}", XXH3_64bits(address.data(), address.size()));
}

Status BundleCache::Prepare() const {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return Fail("cannot create the bundle cache " + folder.string() + ": " + error.message());
    return {};
}

Result<fs::path> BundleCache::PathOf(std::string_view address, std::string_view hash) const {
    std::string lower = LowerHash(hash);
    // The hash becomes part of a path, so it is checked before the path is built. Lower case makes
    // both spellings of a hash name one file.
    if (!Xxh3::IsHashText(lower)) return Fail(fmt::format("bundle hash \"{}\" refused: not 32 hex digits", hash));
    return folder / (AddressKey(address) + "_" + lower + std::string(Suffix));
}

bool BundleCache::IsCached(std::string_view address, std::string_view hash) const {
    auto path = PathOf(address, hash);
    std::error_code error;
    // A refused hash simply counts as not cached.
    return path && fs::is_regular_file(*path, error);
}

Status BundleCache::Store(std::string_view address, std::string_view hash, const fs::path& file) const {
    auto target = PathOf(address, hash);
    if (!target) return target.TakeFailure();
    // Checked before anything moves, so on a mismatch the caller's file and the cached versions
    // stay as they were.
    auto actual = Xxh3::HashFile(file);
    if (!actual) return actual.TakeFailure();
    if (actual.Value() != LowerHash(hash))
        return Fail(fmt::format("{} has hash {}, not {}; not cached", file.string(), actual.Value(), LowerHash(hash)));
    if (Status prepared = Prepare(); !prepared) return prepared;
    std::error_code error;
    // The file is moved, not copied: after a successful store the caller's path is normally gone.
    fs::rename(file, *target, error);
    if (error) {
        // Another file system: copy beside the target first, so the target appears complete or not at all.
        fs::path temporary = target->string() + ".tmp";
        fs::copy_file(file, temporary, fs::copy_options::overwrite_existing, error);
        if (!error) fs::rename(temporary, *target, error);
        if (error) {
            std::error_code ignored;
            fs::remove(temporary, ignored);
            return Fail("cannot store " + file.string() + " in the bundle cache: " + error.message());
        }
        fs::remove(file, error);
    }
    // Done last, so a store that fails leaves the older version in place.
    RemoveOtherVersions(address, hash);
    return {};
}

bool BundleCache::ClearCachedVersion(std::string_view address, std::string_view hash) const {
    auto path = PathOf(address, hash);
    std::error_code error;
    // False also when there was no such file to remove.
    return path && fs::remove(*path, error);
}

void BundleCache::RemoveOtherVersions(std::string_view address, std::string_view keepHash) const {
    std::string prefix = AddressKey(address) + "_";
    std::string keep = prefix + LowerHash(keepHash) + std::string(Suffix);
    std::error_code error;
    // Paths are collected first because removing files during the iteration leaves it unspecified
    // what the iterator still visits.
    std::vector<fs::path> doomed;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::string name = it->path().filename().string();
        // The prefix also matches a ".tmp" copy left by an interrupted store of this address,
        // which is removed too.
        if (name.starts_with(prefix) && name != keep) doomed.push_back(it->path());
    }
    for (const fs::path& path : doomed) fs::remove(path, error);
}

// Empties the folder but keeps it, stopping at the first entry that cannot be removed. A missing
// folder counts as already empty.
Status BundleCache::Clear() const {
    std::error_code error;
    std::vector<fs::path> doomed;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        doomed.push_back(it->path());
    for (const fs::path& path : doomed) {
        fs::remove_all(path, error);
        if (error) return Fail("cannot clear the bundle cache: " + error.message());
    }
    return {};
}
