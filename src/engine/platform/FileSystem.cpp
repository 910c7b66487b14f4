/*
 * Wraps POSIX file calls so that a failure comes back as a message with the path and the system's
 * reason. A durable replacement goes through CreateTemporaryBeside, Write, Sync and Close, then
 * ReplaceDurably. Sync must precede the rename, or a power loss could leave the target's name on
 * incomplete content. Each File owns one descriptor, with -1 meaning closed.
 */
#include "engine/platform/FileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {
// Takes the error number as a parameter so that a caller can save errno before cleanup calls
// overwrite it.
std::string Describe(std::string_view what, const std::filesystem::path& path, int error) {
    return std::string(what) + " " + path.string() + ": " + std::strerror(error);
}

// A bare name such as "save.dat" has an empty parent, which cannot be opened as a folder, hence
// ".".
std::filesystem::path FolderOf(const std::filesystem::path& path) {
    auto folder = path.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}
}  // namespace

FileSystem::File::File(int openDescriptor, std::filesystem::path filePath)
    : descriptor(openDescriptor), path(std::move(filePath)) {}

// Leaves -1 in the source, so its destructor does not close the descriptor that moved here.
FileSystem::File::File(File&& other) noexcept
    : descriptor(std::exchange(other.descriptor, -1)), path(std::move(other.path)) {}

FileSystem::File& FileSystem::File::operator=(File&& other) noexcept {
    // Without this test, self-assignment would close the file it is meant to keep.
    if (this != &other) {
        (void)Close();
        descriptor = std::exchange(other.descriptor, -1);
        path = std::move(other.path);
    }
    return *this;
}

// An error from this close is lost; call Close first when the outcome matters.
FileSystem::File::~File() { (void)Close(); }

Result<FileSystem::File> FileSystem::File::CreateTemporaryBeside(const std::filesystem::path& target,
                                                                 std::filesystem::perms mode) {
    if (target.filename().empty()) return Fail("no file name in " + target.string());
    std::string pattern = (FolderOf(target) / (target.filename().string() + ".tmp-XXXXXX")).string();
    // mkostemp overwrites the six X characters in place, so it needs a writable, null-terminated
    // buffer.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkostemp(name.data(), O_CLOEXEC);  // always owner-only
    if (fd < 0) return Fail(Describe("cannot create a temporary file for", target, errno));
    // Ownership passes to File at once, so the descriptor is closed on the ways out below.
    File file(fd, std::filesystem::path(name.data()));
    const auto bits = static_cast<mode_t>(mode & std::filesystem::perms::mask);
    // mkostemp already gives owner read and write, so only other modes need a call. fchmod is not
    // subject to the umask.
    if (bits != (S_IRUSR | S_IWUSR) && ::fchmod(fd, bits) != 0) {
        int error = errno;
        (void)file.Close();
        ::unlink(name.data());
        return Fail(Describe("cannot set the mode of a temporary file for", target, error));
    }
    return file;
}

Result<FileSystem::File> FileSystem::File::OpenForAppend(const std::filesystem::path& path) {
    // There is no O_CREAT, so a missing file is an error. O_APPEND puts each write at the current
    // end, and O_CLOEXEC keeps the descriptor out of programs started later.
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) return Fail(Describe("cannot open", path, errno));
    return File(fd, path);
}

Status FileSystem::File::Truncate() {
    if (descriptor < 0) return Fail("truncate of a closed file " + path.string());
    while (::ftruncate(descriptor, 0) != 0) {
        if (errno != EINTR) return Fail(Describe("cannot empty", path, errno));
    }
    return {};
}

Result<std::uint64_t> FileSystem::File::Size() const {
    struct stat facts {};
    if (descriptor < 0 || ::fstat(descriptor, &facts) != 0) return Fail(Describe("cannot query the size of", path, errno));
    return static_cast<std::uint64_t>(facts.st_size);
}

Status FileSystem::File::Write(std::span<const std::byte> bytes) {
    if (descriptor < 0) return Fail("write to a closed file " + path.string());
    const std::byte* next = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        // The system may accept only part: of 10000 bytes, 4096 may go out, leaving 5904 for the
        // next round. An interrupted call wrote nothing, so the same range is tried again. After a
        // failure, earlier parts may already be in the file.
        ssize_t written = ::write(descriptor, next, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            return Fail(Describe("cannot write", path, errno));
        }
        next += written;
        left -= static_cast<std::size_t>(written);
    }
    return {};
}

Status FileSystem::File::Write(std::string_view text) {
    return Write(std::as_bytes(std::span(text.data(), text.size())));
}

Status FileSystem::File::Sync() {
    if (descriptor < 0) return Fail("sync of a closed file " + path.string());
    while (::fsync(descriptor) != 0) {
        if (errno != EINTR) return Fail(Describe("cannot flush", path, errno));
    }
    return {};
}

Status FileSystem::File::Close() {
    if (descriptor < 0) return {};
    // Marked closed before the call, so a second Close succeeds without effect and cannot hit a
    // descriptor number that has since been reused.
    int fd = std::exchange(descriptor, -1);
    // close(2) must not be retried on EINTR on Linux: the descriptor is gone either way.
    if (::close(fd) != 0 && errno != EINTR) return Fail(Describe("cannot close", path, errno));
    return {};
}

Status FileSystem::Rename(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0)
        return Fail(Describe("cannot rename " + from.string() + " to", to, errno));
    return {};
}

Status FileSystem::SyncDirectory(const std::filesystem::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Fail(Describe("cannot open folder", folder, errno));
    int result;
    do {
        result = ::fsync(fd);
    } while (result != 0 && errno == EINTR);
    // Saved before close, which may change errno.
    int error = errno;
    ::close(fd);
    // Some file systems cannot flush a folder; the rename is then as durable as they allow.
    if (result != 0 && error != EINVAL && error != EROFS)
        return Fail(Describe("cannot flush folder", folder, error));
    return {};
}

Status FileSystem::ReplaceDurably(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (auto renamed = Rename(from, to); !renamed) return renamed;
    // If this step fails, the rename has already happened: `to` holds the new content although the
    // caller gets an error.
    return SyncDirectory(FolderOf(to));
}

Result<std::uint64_t> FileSystem::AvailableBytes(const std::filesystem::path& path) {
    struct statvfs facts {};
    if (::statvfs(path.c_str(), &facts) != 0) return Fail(Describe("cannot query free space of", path, errno));
    // f_bavail counts blocks of f_frsize bytes and leaves out those reserved for privileged users.
    // 1000 blocks of 4096 bytes give 4096000; both factors are widened first so the product is
    // computed in 64 bits.
    return static_cast<std::uint64_t>(facts.f_bavail) * static_cast<std::uint64_t>(facts.f_frsize);
}
