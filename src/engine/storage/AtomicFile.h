#pragma once
// Replacing a file so that a reader sees the old bytes or the new ones, never a mix, even after a
// crash: write a temporary file in the same folder, flush it, rename it over the target, flush the
// folder.

#include "engine/core/Result.h"
#include "engine/platform/FileSystem.h"

#include <cstddef>
#include <filesystem>
#include <span>
#include <string_view>

// Streaming writer. Commit puts the bytes in place; destruction without a commit removes the
// temporary file and leaves the target as it was.
class AtomicFile {
public:
    static Result<AtomicFile> Open(const std::filesystem::path& target);

    AtomicFile(AtomicFile&& other) noexcept;
    AtomicFile& operator=(AtomicFile&& other) noexcept;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    ~AtomicFile();

    Status Write(std::span<const std::byte> bytes);
    Status Write(std::string_view text);
    // Flushes, closes and renames over the target. After a failure the temporary file is gone.
    Status Commit();
    // Drops the temporary file now.
    void Discard();

    const std::filesystem::path& Target() const { return target; }
    const std::filesystem::path& TemporaryPath() const { return file.Path(); }

private:
    AtomicFile(std::filesystem::path target, FileSystem::File file);
    std::filesystem::path target;
    FileSystem::File file;
    bool pending = false;  // a temporary file exists that is ours to remove
};

Status WriteFileAtomically(const std::filesystem::path& target, std::span<const std::byte> bytes);
Status WriteFileAtomically(const std::filesystem::path& target, std::string_view text);
