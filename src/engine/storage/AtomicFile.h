#pragma once
// Replacing a file so that a reader sees the old bytes or the new ones, never a mix, even after a
// crash: write a temporary file in the same folder, flush it, rename it over the target, flush the
// folder.

#include "engine/core/Result.h"
#include "engine/platform/FileSystem.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

// Streaming writer. Commit puts the bytes in place; destruction without a commit removes the
// temporary file and leaves the target as it was, unless the writer chose to Keep it for a later
// Resume (an interrupted download continues where it stopped). Temporary files are named
// "<target's name>.tmp-XXXXXX", in the target's folder.
class AtomicFile {
public:
    enum class Durability {
        Flushed,    // file and folder flushed to the disk: the new bytes survive a power cut
        Unflushed,  // renamed only: for caches whose files are verified again when read
    };

    // The new file gets `mode` (owner-only unless asked; the old target's mode is not kept).
    static Result<AtomicFile> Open(const std::filesystem::path& target,
                                   std::filesystem::perms mode = FileSystem::OwnerOnly);
    // Continues the longest temporary file an earlier writer kept for `target` (removing any
    // other temporary file of it), or starts a new one when there is none.
    static Result<AtomicFile> Resume(const std::filesystem::path& target);
    // Removes every temporary file of `target` that is lying about (a writer killed before its
    // commit leaves its file behind); the number removed.
    static int RemoveLeftovers(const std::filesystem::path& target);

    AtomicFile(AtomicFile&& other) noexcept;
    AtomicFile& operator=(AtomicFile&& other) noexcept;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    ~AtomicFile();

    Status Write(std::span<const std::byte> bytes);
    Status Write(std::string_view text);
    // Empties the temporary file, to write it again from the start.
    Status Restart();
    // Closes, renames over the target (flushing first when asked). After a failure the temporary
    // file is gone.
    Status Commit(Durability durability = Durability::Flushed);
    // Drops the temporary file now.
    void Discard();
    // Closes the temporary file and leaves it in place for a later Resume.
    void Keep();

    // Bytes in the temporary file: the kept ones and the written ones.
    std::uint64_t Size() const { return size; }

    const std::filesystem::path& Target() const { return target; }
    const std::filesystem::path& TemporaryPath() const { return file.Path(); }

private:
    AtomicFile(std::filesystem::path target, FileSystem::File file, std::uint64_t size = 0);
    std::filesystem::path target;
    FileSystem::File file;
    std::uint64_t size = 0;
    bool pending = false;  // a temporary file exists that is ours to remove
};

Status WriteFileAtomically(const std::filesystem::path& target, std::span<const std::byte> bytes,
                           std::filesystem::perms mode = FileSystem::OwnerOnly);
Status WriteFileAtomically(const std::filesystem::path& target, std::string_view text,
                           std::filesystem::perms mode = FileSystem::OwnerOnly);
