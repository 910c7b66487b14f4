#include "engine/storage/AtomicFile.h"

#include <system_error>
#include <utility>

AtomicFile::AtomicFile(std::filesystem::path targetPath, FileSystem::File temporary)
    : target(std::move(targetPath)), file(std::move(temporary)), pending(true) {}

Result<AtomicFile> AtomicFile::Open(const std::filesystem::path& target) {
    auto file = FileSystem::File::CreateTemporaryBeside(target);
    if (!file) return file.TakeFailure();
    return AtomicFile(target, std::move(file).Value());
}

AtomicFile::AtomicFile(AtomicFile&& other) noexcept
    : target(std::move(other.target)), file(std::move(other.file)), pending(std::exchange(other.pending, false)) {}

AtomicFile& AtomicFile::operator=(AtomicFile&& other) noexcept {
    if (this != &other) {
        Discard();
        target = std::move(other.target);
        file = std::move(other.file);
        pending = std::exchange(other.pending, false);
    }
    return *this;
}

AtomicFile::~AtomicFile() { Discard(); }

Status AtomicFile::Write(std::span<const std::byte> bytes) {
    if (!pending) return Fail("write after commit to " + target.string());
    return file.Write(bytes);
}

Status AtomicFile::Write(std::string_view text) { return Write(std::as_bytes(std::span(text.data(), text.size()))); }

Status AtomicFile::Commit() {
    if (!pending) return Fail("nothing to commit for " + target.string());
    Status done = file.Sync();
    if (done) done = file.Close();
    if (done) done = FileSystem::Rename(file.Path(), target);
    if (!done) {
        Discard();
        return done;
    }
    pending = false;
    // The new bytes are in place; a failure to flush the folder only weakens durability.
    auto folder = target.parent_path();
    return FileSystem::SyncDirectory(folder.empty() ? std::filesystem::path(".") : folder);
}

void AtomicFile::Discard() {
    if (!pending) return;
    pending = false;
    (void)file.Close();
    std::error_code ignored;
    std::filesystem::remove(file.Path(), ignored);
}

Status WriteFileAtomically(const std::filesystem::path& target, std::span<const std::byte> bytes) {
    auto file = AtomicFile::Open(target);
    if (!file) return file.TakeFailure();
    if (auto written = file->Write(bytes); !written) return written;
    return file->Commit();
}

Status WriteFileAtomically(const std::filesystem::path& target, std::string_view text) {
    return WriteFileAtomically(target, std::as_bytes(std::span(text.data(), text.size())));
}
