#pragma once
// A folder that fills up after a given size: a tmpfs of that size when this process may mount one
// (root), else a file-size limit on this process. Undone when it goes out of scope, also when the
// test fails half-way.

#include <sys/mount.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <string>

class SmallDisk {
public:
    SmallDisk(const std::filesystem::path& folder, std::size_t bytes) : folder(folder) {
        std::filesystem::create_directories(folder);
        const std::string size = "size=" + std::to_string(bytes);
        mounted = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, size.c_str()) == 0;
        if (mounted) return;
        ::getrlimit(RLIMIT_FSIZE, &saved);
        rlimit limited = saved;
        limited.rlim_cur = bytes;
        limited_ = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
        // Writing past the limit then fails with EFBIG instead of killing the process.
        if (limited_) std::signal(SIGXFSZ, SIG_IGN);
    }
    ~SmallDisk() {
        if (mounted) ::umount2(folder.c_str(), MNT_DETACH);
        if (limited_) ::setrlimit(RLIMIT_FSIZE, &saved);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    // False when neither a tmpfs nor a limit could be set up (the test should skip).
    bool Available() const { return mounted || limited_; }
    bool Mounted() const { return mounted; }
    // Turns the mounted disk read-only, as a card locked or a file system remounted after errors;
    // false without a mount or while a file on it is open for writing.
    bool MakeReadOnly() {
        return mounted && ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    // What the operating system says when the disk is full in this mode.
    const char* FullError() const { return mounted ? "No space left on device" : "File too large"; }

private:
    std::filesystem::path folder;
    bool mounted = false;
    bool limited_ = false;
    rlimit saved{};
};
