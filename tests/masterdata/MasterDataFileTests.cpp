/*
 * Covers the master database as a file: its name for a phase, the copy from the shipped resource
 * into the data folder, the loading, and the MD5 digests that decide whether a copy is needed. The
 * fixture keeps the data folder inside its own folder and empties the static song table before a
 * test. Databases made here hold one song, whose number tells which file was really loaded. Failed
 * writes are provoked with a folder that refuses them for as long as an object lives.
 */
#include "MasterFixture.h"

#include "bundles/Resources.h"
#include "engine/storage/DataPaths.h"
#include "masterdata/MasterData.h"
#include "masterdata/MasterTableSongs.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <utility>
#include <vector>

namespace {

// A folder holding the given files that refuses every write, also to root (as CI runs): a tmpfs
// remounted read-only when this process may mount, else a folder without write permission.
// Undone when it goes out of scope.
class ReadOnlyFolder {
public:
    // The order matters. Mounting hides what the folder held, so the files are written after it,
    // and they must be there before the folder turns read-only. With a mount they vanish again at
    // the end; in the fallback they are written into the real folder and stay.
    ReadOnlyFolder(const fs::path& folder_, const std::vector<std::pair<std::string, std::string>>& files) : folder(folder_) {
        fs::create_directories(folder);
        // Fails when the process lacks the right to mount, and the permission bits are used
        // instead.
        mounted = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=1m") == 0;
        for (const auto& [name, bytes] : files) std::ofstream(folder / name, std::ios::binary) << bytes;
        if (mounted)
            ::mount("tmpfs", folder.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=1m");
        else
            fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    }
    // Has to run before the folder is deleted, since a mounted or write-protected folder would
    // resist that. MNT_DETACH unhooks the mount even while something in it is still open.
    ~ReadOnlyFolder() {
        if (mounted) ::umount2(folder.c_str(), MNT_DETACH);
        else fs::permissions(folder, fs::perms::owner_all);
    }
    // A copy would undo the same mount or permissions a second time.
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    // True when a write into the folder fails, whatever this process's rights.
    bool Refuses() const {
        // Tries a real write instead of reading the permission bits, because root may write in
        // spite of them. A probe file that could be created is removed again, so the folder
        // listing stays as it was.
        fs::path probe = folder / ".probe";
        int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0) return true;
        ::close(fd);
        ::unlink(probe.c_str());
        return false;
    }

private:
    fs::path folder;
    bool mounted = false;
};

class MasterDataFileTest : public MasterFixture {
protected:
    void SetUp() override {
        MasterFixture::SetUp();
        ASSERT_TRUE(DataPaths::SetDataFolder(folder / "data"));
        // The table is static; without this a song from an earlier test could pass for a loaded
        // one.
        MasterTableSongs::Clear();
    }

    // Gives the bytes, not the path, so a test can put them under the file name of whichever phase
    // it needs. The number mid is the one the song is later looked up by.
    std::string SongsDatabaseBytes(const std::string& name, int mid) {
        auto path = MakeDatabase(name, std::string(masterSchema) + "INSERT INTO songs VALUES ('', 1, '', '2024-01-01', 'A', 'S', 's', " +
                                           std::to_string(mid) + ", NULL);");
        return ReadFile(path);
    }

    // No temporary files may stay behind in the data folder.
    std::vector<std::string> DataFolderNames() {
        std::vector<std::string> names;
        // A directory is listed in no fixed order, hence the sort before names are compared.
        for (const auto& entry : fs::directory_iterator(folder / "data")) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(MasterDataFileTest, FileNamesFollowThePhase) {
    EXPECT_EQ(MasterData::DatabaseFileName("prod"), "master_data_prod.bytes");
    EXPECT_EQ(MasterData::ShippedCopyPath("beta"), "MasterData/master_data_beta");
    auto path = MasterData::DatabasePath("prod");
    ASSERT_TRUE(path);
    EXPECT_EQ(path.Value(), folder / "data" / "master_data_prod.bytes");
    using namespace std::string_view_literals;
    // An empty phase, one with a slash and one with a zero byte are refused, so a phase cannot
    // lead out of the data folder. The sv suffix keeps all four characters of the last one; a
    // plain C string would end after "pr".
    for (std::string_view phase : {""sv, "../prod"sv, "a/b"sv, "pr\0d"sv}) EXPECT_FALSE(MasterData::DatabasePath(phase)) << phase;
}

TEST_F(MasterDataFileTest, LoadReadsOnlyThePhasesFile) {
    WriteFile("data/master_data_prod.bytes", SongsDatabaseBytes("prod.bytes", 1));
    WriteFile("data/master_data_beta.bytes", SongsDatabaseBytes("beta.bytes", 2));
    MasterData masterData;
    ASSERT_TRUE(masterData.Load("prod"));
    EXPECT_NE(MasterTableSongs::GetInfo(1), nullptr);
    EXPECT_EQ(MasterTableSongs::GetInfo(2), nullptr);
    // The data folder has no file for this phase, and the error has to name the one that was
    // looked for.
    Status missing = masterData.Load("dev");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.Error().find("master_data_dev.bytes"), std::string::npos) << missing.Error();
}

TEST_F(MasterDataFileTest, CopyWritesOnlyWhenTheDigestDiffers) {
    fs::path target = folder / "data" / "master_data_beta.bytes";
    TextAsset shipped{"master_data_beta", std::string(5000, 'a')};

    ASSERT_TRUE(MasterData::CopyTextAssetToDatabase(target, shipped));  // no file yet
    EXPECT_EQ(ReadFile(target), shipped.bytes);

    // An equal file is not touched: its modification time stays put.
    auto old = fs::file_time_type::clock::now() - std::chrono::hours(24);
    // Set back by a day so that a rewrite, which would stamp the current time, shows up.
    fs::last_write_time(target, old);
    ASSERT_TRUE(MasterData::CopyTextAssetToDatabase(target, shipped));
    EXPECT_EQ(fs::last_write_time(target), old);

    // A shorter copy leaves exactly its bytes, and the next start finds the digests equal.
    TextAsset shorter{"master_data_beta", "short"};
    // Five bytes replace 5000. Were the old file overwritten in place without being cut, 4995 old
    // bytes would remain and the digests would differ at every start.
    ASSERT_TRUE(MasterData::CopyTextAssetToDatabase(target, shorter));
    EXPECT_EQ(ReadFile(target), "short");
    fs::last_write_time(target, old);
    ASSERT_TRUE(MasterData::CopyTextAssetToDatabase(target, shorter));
    EXPECT_EQ(fs::last_write_time(target), old);
    EXPECT_EQ(DataFolderNames(), (std::vector<std::string>{"master_data_beta.bytes"}));
}

TEST_F(MasterDataFileTest, FailedCopyKeepsTheOldFile) {
    // The copy does not create the missing folder; it fails and names the path.
    Status noFolder = MasterData::CopyTextAssetToDatabase(folder / "absent" / "master_data_beta.bytes", TextAsset{"x", "new"});
    ASSERT_FALSE(noFolder);
    EXPECT_NE(noFolder.Error().find("absent"), std::string::npos) << noFolder.Error();
    EXPECT_FALSE(fs::exists(folder / "absent"));

    fs::path target = folder / "data" / "master_data_beta.bytes";
    Status status;
    {
        // The contents are checked inside this block because a mounted folder disappears with it.
        // The status is declared outside and can wait until after the block.
        ReadOnlyFolder readOnly(folder / "data", {{"master_data_beta.bytes", "old contents"}});
        ASSERT_TRUE(readOnly.Refuses()) << "the folder still takes writes";
        status = MasterData::CopyTextAssetToDatabase(target, TextAsset{"x", "new contents"});
        EXPECT_EQ(ReadFile(target), "old contents");
        EXPECT_EQ(DataFolderNames(), (std::vector<std::string>{"master_data_beta.bytes"}));
    }
    ASSERT_FALSE(status);
    EXPECT_NE(status.Error().find(target.string()), std::string::npos) << status.Error();
}

TEST_F(MasterDataFileTest, LoadAssetbundleInstallsTheShippedCopyThenLoads) {
    WriteFile("resources/MasterData/master_data_beta.bytes", SongsDatabaseBytes("shipped.bytes", 42));
    Resources::SetBuiltInFolder(folder / "resources");
    MasterData masterData;
    Status status = masterData.LoadAssetbundle("beta");
    ASSERT_TRUE(status) << status.Error();
    EXPECT_NE(MasterTableSongs::GetInfo(42), nullptr);
    EXPECT_EQ(ReadFile(folder / "data" / "master_data_beta.bytes"), ReadFile(folder / "resources/MasterData/master_data_beta.bytes"));

    // Nothing is shipped for this phase. The error names the resource, and no empty database file
    // may be left in its place.
    Status none = masterData.LoadAssetbundle("prod");
    ASSERT_FALSE(none);
    EXPECT_NE(none.Error().find("MasterData/master_data_prod"), std::string::npos) << none.Error();
    EXPECT_FALSE(fs::exists(folder / "data" / "master_data_prod.bytes"));
}

TEST(MasterDataMd5, DigestsAreLowerCaseHex) {
    EXPECT_EQ(MasterData::CalculateMD5FromByte(std::string_view("")), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(MasterData::CalculateMD5FromByte(std::string_view("abc")), "900150983cd24fb0d6963f7d28e17f72");
    const std::array<unsigned char, 4> digest = {0x00, 0x0f, 0xa0, 0xff};
    // Each byte gives two digits with its leading zero kept: 0x0f becomes "0f", not "f".
    EXPECT_EQ(MasterData::ConvertBitToString(digest), "000fa0ff");
}

TEST_F(MasterDataFileTest, FileDigestMatchesTheBytesDigest) {
    std::string bytes;
    // Since 7 is odd, the low byte runs through all 256 values before it repeats, so zero bytes
    // and line ends occur in the data too.
    for (int i = 0; i < 200000; ++i) bytes.push_back(static_cast<char>(i * 7));  // spans several read buffers
    auto path = WriteFile("blob.bin", bytes);
    auto digest = MasterData::CalculateMD5FromFile(path);
    ASSERT_TRUE(digest) << digest.Error();
    EXPECT_EQ(digest.Value(), MasterData::CalculateMD5FromByte(std::string_view(bytes)));
    auto missing = MasterData::CalculateMD5FromFile(folder / "absent.bin");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.Error().find("absent.bin"), std::string::npos);
}

}  // namespace
