#pragma once
// The engine's own bundle cache: one folder holding one file per (address, version hash), named
// "<XXH3-64 of the address, 16 hex>_<hash>.bundle", so any address maps to a plain file name.
// A file enters under a hash only through Store (which checks it) or as the target of a download
// verified against the same hash; it is not flushed, so after a power cut a reader checks it again
// (StoredBundleOpening does, once per run).

#include "engine/core/Result.h"

#include <filesystem>
#include <string>
#include <string_view>

class BundleCache {
public:
    explicit BundleCache(std::filesystem::path folder);

    const std::filesystem::path& Folder() const { return folder; }
    // Creates the folder when missing.
    Status Prepare() const;

    // Where the version lives (whether or not it is stored); a hash that is not 32 hex digits is
    // refused.
    Result<std::filesystem::path> PathOf(std::string_view address, std::string_view hash) const;
    bool IsCached(std::string_view address, std::string_view hash) const;
    // Moves a downloaded file into the cache as that version after checking its XXH3-128, and
    // removes the other versions of the address. A mismatch stores nothing and leaves `file`.
    Status Store(std::string_view address, std::string_view hash, const std::filesystem::path& file) const;
    // Removes the stored copy of that version; true when one was removed.
    bool ClearCachedVersion(std::string_view address, std::string_view hash) const;
    // Removes every version of the address except `keepHash`.
    void RemoveOtherVersions(std::string_view address, std::string_view keepHash) const;
    // Empties the whole cache (the folder stays).
    Status Clear() const;

private:
    static std::string AddressKey(std::string_view address);
    std::filesystem::path folder;
};
