/*
 * Exercises replacing a file in one step through a temporary file beside it. The tests go through
 * WriteFileAtomically for a whole buffer and through AtomicFile for streamed writes, where Open or
 * Resume gives a writer, Write fills the temporary and Commit puts it in the target's place. A
 * writer destroyed before Commit removes its temporary, unless Keep was called. Each test works in
 * its own TempFolder and compares the folder's names as well as the contents, so a leftover
 * temporary fails it.
 */
#include "engine/storage/AtomicFile.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>

TEST(AtomicFile, ReplacesTheTargetAndLeavesNoTemporaryFile) {
    TempFolder folder;
    auto target = folder / "data.bin";
    // The unnamed stream closes at the end of the statement, so the bytes are on file before the
    // replacement starts. With old contents longer than "new", an overwrite in place without
    // truncation would leave a tail.
    std::ofstream(target) << "old contents that are longer";
    ASSERT_TRUE(WriteFileAtomically(target, std::string_view("new")).IsOk());
    EXPECT_EQ(ReadAll(target), "new");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"data.bin"});
}

TEST(AtomicFile, StreamedWritesAppearOnlyAtCommit) {
    TempFolder folder;
    auto target = folder / "stream.bin";
    std::ofstream(target) << "before";
    auto file = AtomicFile::Open(target);
    ASSERT_TRUE(file.IsOk()) << file.Error();
    ASSERT_TRUE(file->Write(std::string_view("part one, ")).IsOk());
    ASSERT_TRUE(file->Write(std::string_view("part two")).IsOk());
    EXPECT_EQ(ReadAll(target), "before");
    ASSERT_TRUE(file->Commit().IsOk());
    EXPECT_EQ(ReadAll(target), "part one, part two");
    // Commit ends the writer: a later Write must report failure.
    EXPECT_FALSE(file->Write(std::string_view("late")).IsOk());
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"stream.bin"});
}

TEST(AtomicFile, AbandonedWriterKeepsTheOldFileAndRemovesItsTemporary) {
    TempFolder folder;
    auto target = folder / "keep.bin";
    std::ofstream(target) << "original";
    {
        auto file = AtomicFile::Open(target);
        ASSERT_TRUE(file.IsOk());
        ASSERT_TRUE(file->Write(std::string_view("half written")).IsOk());
        // Both the emptied result and the new owner are destroyed at the closing brace, and the
        // temporary must survive the move yet be gone after it.
        AtomicFile moved = std::move(file).Value();  // ownership of the temporary moves along
        // The target and one temporary.
        EXPECT_EQ(folder.Names().size(), 2u);
    }
    EXPECT_EQ(ReadAll(target), "original");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"keep.bin"});
}

TEST(AtomicFile, FailedReplaceLeavesNoTemporaryFile) {
    TempFolder folder;
    // A folder in the target's place makes the final rename fail.
    std::filesystem::create_directory(folder / "occupied");
    // The child keeps the folder from being removed as an empty one to make room.
    std::filesystem::create_directory(folder / "occupied" / "child");
    auto failed = WriteFileAtomically(folder / "occupied", std::string_view("bytes"));
    EXPECT_FALSE(failed.IsOk());
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"occupied"});
}

TEST(AtomicFile, TargetInAMissingFolderIsAnError) {
    TempFolder folder;
    auto failed = WriteFileAtomically(folder / "no" / "such" / "file", std::string_view("bytes"));
    ASSERT_FALSE(failed.IsOk());
    EXPECT_FALSE(failed.Error().empty());
    // The missing parents are not created on the way to the error.
    EXPECT_TRUE(folder.Names().empty());
}

// An interrupted writer keeps its temporary file; the next one continues the longest such file
// (the others go), and starting over empties it.
TEST(AtomicFile, KeptTemporaryIsResumedByTheNextWriter) {
    TempFolder folder;
    auto target = folder / "bundle";
    // Two bytes, against the twelve kept below, so this one loses and is deleted by Resume.
    std::ofstream(folder / "bundle.tmp-short1") << "sh";
    std::ofstream(folder / "bundle.tmp-NOTOURS-longer") << "not a temporary of this writer";
    std::ofstream(folder / "other.tmp-abcdef") << "another target's";
    {
        auto first = AtomicFile::Open(target);
        ASSERT_TRUE(first.IsOk()) << first.Error();
        ASSERT_TRUE(first->Write(std::string_view("first half, ")).IsOk());
        // Without this the destructor would remove the temporary at the end of the block.
        first->Keep();
    }
    auto resumed = AtomicFile::Resume(target);
    ASSERT_TRUE(resumed.IsOk()) << resumed.Error();
    // "first half, " is 12 bytes, so Size counts what the earlier writer left.
    EXPECT_EQ(resumed->Size(), 12u);
    std::vector<std::string> left = {"bundle.tmp-NOTOURS-longer", resumed->TemporaryPath().filename().string(),
                                     "other.tmp-abcdef"};
    // The temporary's suffix isn't known beforehand, so its place among the names has to be found
    // by sorting.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(folder.Names(), left);
    ASSERT_TRUE(resumed->Write(std::string_view("second half")).IsOk());
    ASSERT_TRUE(resumed->Commit(AtomicFile::Durability::Unflushed).IsOk());
    EXPECT_EQ(ReadAll(target), "first half, second half");

    // The last Commit used up the resumed temporary, which leaves this as the one to continue.
    std::ofstream(folder / "bundle.tmp-stale1") << "stale bytes";
    auto restarted = AtomicFile::Resume(target);
    ASSERT_TRUE(restarted.IsOk()) << restarted.Error();
    ASSERT_TRUE(restarted->Restart().IsOk());
    EXPECT_EQ(restarted->Size(), 0u);
    ASSERT_TRUE(restarted->Write(std::string_view("fresh")).IsOk());
    ASSERT_TRUE(restarted->Commit().IsOk());
    // Had the 11 stale bytes stayed, they would show before or after "fresh".
    EXPECT_EQ(ReadAll(target), "fresh");

    auto none = AtomicFile::Resume(folder / "new");  // nothing to continue: a new temporary file
    ASSERT_TRUE(none.IsOk()) << none.Error();
    EXPECT_EQ(none->Size(), 0u);
}

// A private file (settings, accounts) stays the owner's; a file meant for others to read, such as
// a published one, is readable by all, whatever the process's umask lets new files have.
TEST(AtomicFile, ReplacementsHaveTheModeAskedForAndArePrivateByDefault) {
    namespace fs = std::filesystem;
    constexpr fs::perms privateFile = fs::perms::owner_read | fs::perms::owner_write;
    constexpr fs::perms readableByAll = privateFile | fs::perms::group_read | fs::perms::others_read;
    TempFolder folder;
    std::ofstream(folder / "old") << "the old file's mode is not kept";
    fs::permissions(folder / "old", fs::perms::owner_all | fs::perms::group_all | fs::perms::others_all);
    // Under this mask a file created with 0644 ends up 0600, so a readable result shows the mode
    // was set explicitly. The mask belongs to the whole process, so results are stored and
    // asserted only after it is restored: a failing ASSERT returns at once and would leave it
    // changed.
    const mode_t previous = ::umask(077);
    Status privateWrite = WriteFileAtomically(folder / "settings", std::string_view("private"));
    Status publicWrite = WriteFileAtomically(folder / "published", std::string_view("public"), FileSystem::ReadableByAll);
    Status replaced = WriteFileAtomically(folder / "old", std::string_view("new"));
    auto streamed = AtomicFile::Open(folder / "streamed", FileSystem::ReadableByAll);
    // If opening failed, its error becomes the status checked below; otherwise an empty file is
    // committed.
    Status committed = streamed ? streamed->Commit() : streamed.TakeFailure();
    ::umask(previous);

    ASSERT_TRUE(privateWrite.IsOk() && publicWrite.IsOk() && replaced.IsOk() && committed.IsOk());
    EXPECT_EQ(fs::status(folder / "settings").permissions(), privateFile);
    EXPECT_EQ(fs::status(folder / "published").permissions(), readableByAll);
    // The old file was 0777, and the replacement gets the private default 0600.
    EXPECT_EQ(fs::status(folder / "old").permissions(), privateFile);
    EXPECT_EQ(fs::status(folder / "streamed").permissions(), readableByAll);
}
