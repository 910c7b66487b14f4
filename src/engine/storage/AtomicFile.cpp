/*
 * Replaces a file in one step: bytes go to a temporary file beside the target, and Commit renames
 * it over the target. Until then the target keeps its old content. The `pending` flag says that
 * this object is still responsible for the temporary file; Commit, Discard, Keep and a move clear
 * it, and the destructor discards whatever is still pending. Resume can pick up a temporary file
 * that Keep or a crash left behind, and RemoveLeftovers deletes such files.
 */
#include "engine/storage/AtomicFile.h"

#include <algorithm>
#include <system_error>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {
// The temporary files of `target` ("<name>.tmp-" and the six characters mkstemp chose).
std::vector<fs::path> TemporariesOf(const fs::path& target) {
    const std::string prefix = target.filename().string() + ".tmp-";
    // A bare file name has an empty parent path, which stands for the current folder.
    fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    std::vector<fs::path> found;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // For "a.txt" the prefix has 10 characters, so only names of exactly 16 match. The length
        // check keeps out longer names that merely share the prefix.
        if (name.size() == prefix.size() + 6 && name.starts_with(prefix) && it->is_regular_file(error))
            found.push_back(it->path());
    }
    return found;
}
}  // namespace

AtomicFile::AtomicFile(std::filesystem::path targetPath, FileSystem::File temporary, std::uint64_t bytes)
    : target(std::move(targetPath)), file(std::move(temporary)), size(bytes), pending(true) {}

Result<AtomicFile> AtomicFile::Open(const std::filesystem::path& target, std::filesystem::perms mode) {
    auto file = FileSystem::File::CreateTemporaryBeside(target, mode);
    if (!file) return file.TakeFailure();
    return AtomicFile(target, std::move(file).Value());
}

// Continues the largest temporary file and deletes the others: of 10, 300 and 40 bytes, the one
// with 300 is kept. It cannot tell a leftover from a file still being written, so no other
// AtomicFile may be pending for this target.
Result<AtomicFile> AtomicFile::Resume(const std::filesystem::path& target) {
    std::vector<fs::path> kept = TemporariesOf(target);
    std::error_code error;
    std::sort(kept.begin(), kept.end(), [&error](const fs::path& a, const fs::path& b) {
        return fs::file_size(a, error) > fs::file_size(b, error);
    });
    for (std::size_t i = 1; i < kept.size(); ++i) fs::remove(kept[i], error);
    if (kept.empty()) return Open(target);
    auto file = FileSystem::File::OpenForAppend(kept.front());
    if (!file) return file.TakeFailure();
    // The bytes already there are counted, so `size` covers the whole file and not only what is
    // added now.
    auto size = file->Size();
    if (!size) return size.TakeFailure();
    return AtomicFile(target, std::move(file).Value(), size.Value());
}

int AtomicFile::RemoveLeftovers(const std::filesystem::path& target) {
    int removed = 0;
    std::error_code error;
    // A file that cannot be removed is skipped and not counted.
    for (const fs::path& leftover : TemporariesOf(target)) removed += fs::remove(leftover, error) ? 1 : 0;
    return removed;
}

AtomicFile::AtomicFile(AtomicFile&& other) noexcept
    : target(std::move(other.target)),
      file(std::move(other.file)),
      size(other.size),
      pending(std::exchange(other.pending, false)) {}

AtomicFile& AtomicFile::operator=(AtomicFile&& other) noexcept {
    // Without this check, assigning an object to itself would discard its own temporary file. For
    // a real move, the file held so far is discarded first.
    if (this != &other) {
        Discard();
        target = std::move(other.target);
        file = std::move(other.file);
        size = other.size;
        pending = std::exchange(other.pending, false);
    }
    return *this;
}

AtomicFile::~AtomicFile() { Discard(); }

Status AtomicFile::Write(std::span<const std::byte> bytes) {
    // This also refuses writes after Keep, after a failed Commit and on a moved-from object.
    if (!pending) return Fail("write after commit to " + target.string());
    Status written = file.Write(bytes);
    // Only a write reported as successful is counted.
    if (written) size += bytes.size();
    return written;
}

Status AtomicFile::Write(std::string_view text) { return Write(std::as_bytes(std::span(text.data(), text.size()))); }

Status AtomicFile::Restart() {
    if (!pending) return Fail("restart after commit of " + target.string());
    // The same temporary file is emptied and stays open for new writes. If that fails, the count
    // stays as it was.
    Status emptied = file.Truncate();
    if (emptied) size = 0;
    return emptied;
}

Status AtomicFile::Commit(Durability durability) {
    if (!pending) return Fail("nothing to commit for " + target.string());
    // Flushing comes before the rename: otherwise a crash could leave the target's name on a file
    // whose bytes never reached the disk. Each step runs only if the one before it succeeded.
    Status done = durability == Durability::Flushed ? file.Sync() : Status{};
    if (done) done = file.Close();
    if (done) done = FileSystem::Rename(file.Path(), target);
    if (!done) {
        // The rename is the last step that can fail here, so the target still has its old content,
        // and the temporary file is removed.
        Discard();
        return done;
    }
    pending = false;
    if (durability == Durability::Unflushed) return {};
    // The new bytes are in place; a failure to flush the folder only weakens durability.
    auto folder = target.parent_path();
    // A failure returned from here does not mean the old content is back: the target has already
    // been replaced.
    return FileSystem::SyncDirectory(folder.empty() ? std::filesystem::path(".") : folder);
}

void AtomicFile::Discard() {
    if (!pending) return;
    // Clearing the flag first makes a second call, such as the one from the destructor, do
    // nothing. The path is still needed after Close, as it is in Commit.
    pending = false;
    (void)file.Close();
    std::error_code ignored;
    std::filesystem::remove(file.Path(), ignored);
}

// Closes the temporary file but leaves it on disk, where a later Resume for the same target can
// find it. This object accepts no more writes.
void AtomicFile::Keep() {
    if (!pending) return;
    pending = false;
    (void)file.Close();
}

Status WriteFileAtomically(const std::filesystem::path& target, std::span<const std::byte> bytes,
                           std::filesystem::perms mode) {
    auto file = AtomicFile::Open(target, mode);
    if (!file) return file.TakeFailure();
    // Leaving early here lets the destructor remove the temporary file, and the target is
    // untouched.
    if (auto written = file->Write(bytes); !written) return written;
    return file->Commit();
}

Status WriteFileAtomically(const std::filesystem::path& target, std::string_view text, std::filesystem::perms mode) {
    return WriteFileAtomically(target, std::as_bytes(std::span(text.data(), text.size())), mode);
}
