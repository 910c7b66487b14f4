#include "engine/storage/AtomicFile.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

TEST(AtomicFile, ReplacesTheTargetAndLeavesNoTemporaryFile) {
    TempFolder folder;
    auto target = folder / "data.bin";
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
        AtomicFile moved = std::move(file).Value();  // ownership of the temporary moves along
        EXPECT_EQ(folder.Names().size(), 2u);
    }
    EXPECT_EQ(ReadAll(target), "original");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"keep.bin"});
}

TEST(AtomicFile, FailedReplaceLeavesNoTemporaryFile) {
    TempFolder folder;
    // A folder in the target's place makes the final rename fail.
    std::filesystem::create_directory(folder / "occupied");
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
    EXPECT_TRUE(folder.Names().empty());
}
