#pragma once
// The raw file-system calls the rest of the engine builds durable writes from: a temporary file
// beside its target, flushing to the disk, replacing by rename, and free-space queries.

#include "engine/core/Result.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

class FileSystem {
public:
    // Modes for new files: only the owner may read and write (the default), or everyone may read
    // (files served to others, such as published content).
    static constexpr std::filesystem::perms OwnerOnly = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
    static constexpr std::filesystem::perms ReadableByAll =
        OwnerOnly | std::filesystem::perms::group_read | std::filesystem::perms::others_read;

    // A file open for writing, closed when destroyed. Move-only.
    class File {
    public:
        File() = default;
        File(File&& other) noexcept;
        File& operator=(File&& other) noexcept;
        File(const File&) = delete;
        File& operator=(const File&) = delete;
        ~File();

        // Creates a new, uniquely named file in the folder of `target` (same file system, so a
        // later rename over `target` is atomic). Its name starts with the target's name. Its mode
        // is `mode` exactly, whatever the umask, and a rename keeps it.
        static Result<File> CreateTemporaryBeside(const std::filesystem::path& target,
                                                  std::filesystem::perms mode = OwnerOnly);
        // Opens an existing file for writing at its end.
        static Result<File> OpenForAppend(const std::filesystem::path& path);

        // Writes every byte (retrying short writes and interrupted calls).
        Status Write(std::span<const std::byte> bytes);
        Status Write(std::string_view text);
        // Flushes the file's data and size to the disk.
        Status Sync();
        // Empties the file; later writes start at its beginning.
        Status Truncate();
        // The file's length in bytes.
        Result<std::uint64_t> Size() const;
        Status Close();

        bool IsOpen() const { return descriptor >= 0; }
        const std::filesystem::path& Path() const { return path; }

    private:
        File(int openDescriptor, std::filesystem::path filePath);
        int descriptor = -1;
        std::filesystem::path path;
    };

    // rename(2): atomically replaces `to` with `from` (same file system).
    static Status Rename(const std::filesystem::path& from, const std::filesystem::path& to);
    // Flushes a folder's entries, so a rename or a new file in it survives a power loss.
    static Status SyncDirectory(const std::filesystem::path& folder);
    // Rename, then flush the target's folder.
    static Status ReplaceDurably(const std::filesystem::path& from, const std::filesystem::path& to);
    // Bytes available to this (unprivileged) process on the file system holding `path`.
    static Result<std::uint64_t> AvailableBytes(const std::filesystem::path& path);
};
