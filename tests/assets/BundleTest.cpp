/*
 * Writes small bundles into a temporary folder and checks how they are opened, searched, loaded
 * and refused. Well-formed bundles come from the application's own writer through the fixture;
 * malformed or unusual ones are put together byte by byte, or with libzip where compression is
 * wanted. Videos are checked by reading the reported byte range straight from the file, as a
 * player would, while other assets are compared in memory. The last tests cover the hash and the
 * file name check that belong to the same storage path.
 */
#include "engine/assets/Bundle.h"
#include "engine/assets/BundleWriter.h"
#include "engine/assets/Xxh3.h"
#include "engine/storage/SafeFileName.h"
#include "LargestAllocation.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <fstream>
#include <optional>
#include <random>
#include <string_view>

namespace fs = std::filesystem;

namespace {
// The seed fixes the bytes, so each run and each call with equal arguments gives the same data.
std::string RandomBytes(std::size_t size, unsigned seed = 3) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

// Goes to the file directly, without the bundle code. The string has its full size beforehand, so
// a short read leaves zero bytes at the end and the comparison fails.
std::string ReadRange(const fs::path& file, std::uint64_t offset, std::uint64_t size) {
    std::ifstream in(file, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    std::string bytes(size, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    return bytes;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // caller opens it.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Writes the lowest byte first, the order zip uses: Le(20, 2) gives the bytes 14 00 in hex.
std::string Le(std::uint64_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
    return out;
}

std::uint32_t Crc32(std::string_view bytes) {
    std::uint32_t crc = 0xffffffff;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        // Subtracting the low bit from zero gives a mask of all ones or all zeros, which applies
        // the polynomial only when the bit shifted out is 1.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// One entry of a zip archive written byte by byte, for the fields our writer never produces: a name
// without the UTF-8 flag, sizes that do not match the data, zip64 sizes.
struct HandMadeEntry {
    std::string name;
    std::string data;
    std::uint16_t flags = 0x0800;  // the name is UTF-8
    std::uint16_t method = 0;      // stored
    std::optional<std::uint64_t> size = {};        // uncompressed; the data's size when not given
    std::optional<std::uint64_t> compressed = {};  // the data's size when not given
    bool zip64 = false;                        // sizes in the zip64 extra field
};

// Builds the local part and the directory side by side in one pass, then joins them with the end
// record. Claimed sizes go into both headers unchecked, while the checksum is always that of the
// real data, so a test can make the sizes lie on their own.
std::string HandMadeZip(const std::vector<HandMadeEntry>& entries) {
    std::string local, directory;
    for (const HandMadeEntry& entry : entries) {
        std::uint64_t size = entry.size.value_or(entry.data.size());
        std::uint64_t compressed = entry.compressed.value_or(entry.data.size());
        // Field id 1, a length of 16, then the two 8-byte sizes with the uncompressed one first.
        std::string extra = entry.zip64 ? Le(0x0001, 2) + Le(16, 2) + Le(size, 8) + Le(compressed, 8) : std::string();
        // All ones in a 32-bit size tells the reader to take the real value from the extra field.
        std::uint64_t size32 = entry.zip64 ? 0xffffffff : size;
        std::uint64_t compressed32 = entry.zip64 ? 0xffffffff : compressed;
        // These fields stand in the same order in both kinds of header, so they are built once.
        // The four zero bytes are the time and date.
        std::string common = Le(entry.zip64 ? 45 : 20, 2) + Le(entry.flags, 2) + Le(entry.method, 2) + Le(0, 4) +
                             Le(Crc32(entry.data), 4) + Le(compressed32, 4) + Le(size32, 4) + Le(entry.name.size(), 2) +
                             Le(extra.size(), 2);
        // No comment, disk 0, no attributes, then where the local header starts.
        directory += Le(0x02014b50, 4) + Le(20, 2) + common + std::string(10, '\0') + Le(local.size(), 4) + entry.name + extra;
        // Must come after the directory record, which took local.size() as the offset where this
        // header starts.
        local += Le(0x04034b50, 4) + common + entry.name + extra + entry.data;
    }
    // The directory starts right after the local part, so local.size() is also its offset; the
    // last two bytes say that no comment follows.
    return local + directory + Le(0x06054b50, 4) + Le(0, 4) + Le(entries.size(), 2) + Le(entries.size(), 2) +
           Le(directory.size(), 4) + Le(local.size(), 4) + Le(0, 2);
}

// The image member has to match the name of the picture entry in the bundle, or the atlas has no
// pixels to point to.
const std::string AtlasTable = R"({"image": "thumbnailatlas.png", "width": 64, "height": 32,
  "sprites": [{"name": "twinkle", "x": 0, "y": 0, "width": 32, "height": 32},
              {"name": "bingo", "x": 32, "y": 0, "width": 32, "height": 32}]})";

class BundleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name is part of the path, so two tests do not share files. Clearing the
        // folder first removes what an interrupted run may have left.
        folder = fs::temp_directory_path() /
                 ("songs-assets-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        video = RandomBytes(300000);
        // Only the signature is that of a PNG; the rest is noise, enough for tests that compare
        // bytes and decode nothing.
        picture = "\x89PNG\r\n\x1a\n" + RandomBytes(500, 5);
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path WriteSongBundle() {
        fs::path path = folder / "twinkle";
        // The names mix upper and lower case, and the atlas table and its picture share a stem, so
        // lookups have to cope with both.
        std::vector<BundleEntrySource> entries = {
            {"notes.txt", {}, std::string(5000, 'n')},
            {"Twinkle.mp4", {}, video},
            {"thumbnailatlas.json", {}, AtlasTable},
            {"thumbnailatlas.png", {}, picture},
            {"Table/UI_LOCAL_MSG.txt", {}, "KEY\tvalue\n"},
        };
        EXPECT_TRUE(BundleWriter::Write(path, entries).IsOk());
        return path;
    }

    fs::path folder;
    std::string video;
    std::string picture;
};
}  // namespace

TEST_F(BundleTest, LoadsEveryKindOfAssetByLowerCaseName) {
    auto opened = Bundle::Open(WriteSongBundle());
    ASSERT_TRUE(opened) << opened.Error();
    const Bundle& bundle = *opened.Value();
    // Five entries give four names: extensions are dropped, letters lowered, the list sorted, and
    // the atlas's two files count as one asset.
    EXPECT_EQ(bundle.AllAssetNames(),
              (std::vector<std::string>{"notes", "table/ui_local_msg", "thumbnailatlas", "twinkle"}));
    EXPECT_EQ(bundle.AssetNames("Table"), std::vector<std::string>{"table/ui_local_msg"});

    auto text = bundle.LoadTextAsset("Table/UI_LOCAL_MSG");
    ASSERT_TRUE(text) << text.Error();
    EXPECT_EQ(text->Text(), "KEY\tvalue\n");
    EXPECT_EQ(bundle.LoadTextAsset("NOTES")->bytes, std::string(5000, 'n'));

    auto clip = bundle.LoadVideoClip("twinkle");
    ASSERT_TRUE(clip) << clip.Error();
    // The lookup ignores case, but the clip keeps the entry's own spelling.
    EXPECT_EQ(clip->name, "Twinkle");
    EXPECT_EQ(clip->size, video.size());
    EXPECT_EQ(ReadRange(clip->filePath, clip->offset, clip->size), video);  // the player reads in place

    auto atlas = bundle.LoadSpriteAtlas("thumbnailatlas");
    ASSERT_TRUE(atlas) << atlas.Error();
    ASSERT_NE(atlas->GetSprite("bingo"), nullptr);
    EXPECT_EQ(atlas->GetSprite("bingo")->rect, (SpriteRect{32, 0, 32, 32}));
    EXPECT_EQ(*atlas->GetSprite("bingo")->imageBytes, picture);
    auto sprite = bundle.LoadSprite("ThumbnailAtlas");
    ASSERT_TRUE(sprite) << sprite.Error();
    EXPECT_EQ(*sprite->imageBytes, picture);

    // The name exists, but as a text; a load asks for a kind as well as a name.
    EXPECT_FALSE(bundle.LoadVideoClip("notes"));
    EXPECT_FALSE(bundle.LoadTextAsset("missing"));
}

TEST_F(BundleTest, UnloadKeepsLoadedClipsAndRefusesLaterLoads) {
    auto bundle = Bundle::Open(WriteSongBundle()).Value();
    auto clip = bundle->LoadVideoClip("twinkle").Value();
    bundle->Unload();
    EXPECT_FALSE(bundle->IsLoaded());
    auto later = bundle->LoadTextAsset("notes");
    ASSERT_FALSE(later);
    EXPECT_NE(later.Error().find("unloaded"), std::string::npos);
    // The clip holds a path and a byte range, so it stays readable from disk after the bundle is
    // unloaded.
    EXPECT_EQ(ReadRange(clip.filePath, clip.offset, clip.size), video);
}

TEST_F(BundleTest, OpeningInStepsReportsProgress) {
    auto opening = BundleOpening::Start(WriteSongBundle());
    EXPECT_EQ(opening->Progress(), 0.0f);
    // Opening takes two steps; Step returns true once there is nothing left to do, and only then
    // is the bundle fetched.
    EXPECT_FALSE(opening->Step());
    EXPECT_EQ(opening->Progress(), 0.5f);
    EXPECT_TRUE(opening->Step());
    EXPECT_EQ(opening->Progress(), 1.0f);
    ASSERT_NE(opening->GetBundle(), nullptr) << opening->Error();
    EXPECT_TRUE(opening->GetBundle()->HasAsset("Twinkle"));

    std::vector<float> heard;
    ASSERT_TRUE(Bundle::Open(folder / "twinkle", [&](float progress) { heard.push_back(progress); }));
    // The callback reports after each step, so the starting 0 is not heard.
    EXPECT_EQ(heard, (std::vector<float>{0.5f, 1.0f}));
}

TEST_F(BundleTest, UnreadableBundlesFailWithTheirCause) {
    fs::path good = WriteSongBundle();
    std::string bytes = ReadRange(good, 0, fs::file_size(good));
    WriteFile(folder / "text", "this is not a zip archive, only text");
    // A zip's directory and end record stand at its end, so the first half alone is no longer
    // recognized as an archive.
    WriteFile(folder / "truncated", bytes.substr(0, bytes.size() / 2));
    WriteFile(folder / "empty", "");
    struct Case {
        std::string file;
        std::string errorPart;
    };
    const Case cases[] = {
        {"missing", "not found"},
        {"text", "Not a zip archive"},
        {"truncated", "Not a zip archive"},
        {"empty", "cannot open bundle"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto opened = Bundle::Open(folder / c.file);
        ASSERT_FALSE(opened);
        EXPECT_NE(opened.Error().find(c.errorPart), std::string::npos) << opened.Error();
        auto opening = BundleOpening::Start(folder / c.file);
        // Step returns true on failure too, which ends this loop; a null bundle then tells failure
        // from success, with the same error as opening in one go.
        while (!opening->Step()) {
        }
        EXPECT_EQ(opening->GetBundle(), nullptr);
        EXPECT_EQ(opening->Error(), opened.Error());
    }

    // A damaged entry is found when it is read (the CRC check); the others still load.
    std::string damaged = bytes;
    auto clip = Bundle::Open(good).Value()->LoadVideoClip("twinkle").Value();
    // The clip's offset was taken from the intact file and holds here because the copy has the
    // same layout. The XOR is with a nonzero value, so the byte is sure to change while the
    // directory stays whole.
    damaged[clip.offset + 10] ^= 0x55;
    WriteFile(folder / "damaged", damaged);
    auto opened = Bundle::Open(folder / "damaged");
    ASSERT_TRUE(opened) << opened.Error();
    auto read = opened.Value()->ReadEntry("Twinkle.mp4");
    ASSERT_FALSE(read);
    EXPECT_NE(read.Error().find("damaged"), std::string::npos) << read.Error();
    // The damage lies in the video's data alone, so the text entry still passes its own check.
    EXPECT_TRUE(opened.Value()->LoadTextAsset("notes"));
}

TEST_F(BundleTest, CompressedVideoIsRefused) {
    int code = 0;
    fs::path path = folder / "deflated";
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(archive, nullptr);
    // The final 0 leaves the buffer with the test, and libzip reads it only when the archive is
    // closed, so video has to live until then.
    zip_source_t* source = zip_source_buffer(archive, video.data(), video.size(), 0);
    zip_int64_t index = zip_file_add(archive, "song.mp4", source, 0);
    // Deflated data has no byte range a player could use in place, so the load has to refuse it.
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 1);
    ASSERT_EQ(zip_close(archive), 0);
    auto clip = Bundle::Open(path).Value()->LoadVideoClip("song");
    ASSERT_FALSE(clip);
    EXPECT_NE(clip.Error().find("compressed"), std::string::npos) << clip.Error();
}

TEST_F(BundleTest, VideoPlacementRefusesAZip64FieldLongerThanItsExtraData) {
    // The player's byte range comes from our own reading of the zip directory, read when the
    // first video is placed. Here the file has been replaced since it was opened by one whose
    // last directory entry announces a zip64 field that runs past the end of the directory.
    fs::path path = WriteSongBundle();
    auto opened = Bundle::Open(path);
    ASSERT_TRUE(opened) << opened.Error();
    const std::string name = "Twinkle.mp4";
    // A directory record with no local header behind it. Both sizes and the offset are all ones,
    // which sends the reader to the extra data; that is 4 bytes long, just an id and a length of
    // 65535 with nothing after it.
    std::string entry = Le(0x02014b50, 4) + std::string(16, '\0') + Le(0xffffffff, 4) + Le(0xffffffff, 4) +
                        Le(name.size(), 2) + Le(4, 2) + Le(0, 2) + std::string(8, '\0') + Le(0xffffffff, 4) + name +
                        Le(0x0001, 2) + Le(0xffff, 2);
    // The directory offset is 0 because the file starts with the directory record.
    std::string end = Le(0x06054b50, 4) + std::string(6, '\0') + Le(1, 2) + Le(entry.size(), 4) + Le(0, 4) + Le(0, 2);
    // Overwrites the file under the open bundle. This has to happen before the first video load,
    // which is when the directory is read.
    WriteFile(path, entry + end);
    auto clip = opened.Value()->LoadVideoClip("twinkle");
    ASSERT_FALSE(clip);
    EXPECT_NE(clip.Error().find("damaged zip directory"), std::string::npos) << clip.Error();
}

TEST_F(BundleTest, EntryNamesWithoutTheUtf8FlagLoadLikeTheOthers) {
    // Old packers write names in the DOS code page without the flag; 0x82 is "é" there.
    fs::path path = folder / "dos-names";
    // The video and the text share the stem with the accented letter, so three entries give two
    // names. Flags of 0 leave out the UTF-8 mark.
    WriteFile(path, HandMadeZip({{.name = "Caf\x82.mp4", .data = video.substr(0, 1000), .flags = 0},
                                 {.name = "Caf\x82.txt", .data = "menu", .flags = 0},
                                 {.name = "plain.mp4", .data = video.substr(0, 500), .flags = 0}}));
    auto opened = Bundle::Open(path);
    ASSERT_TRUE(opened) << opened.Error();
    const Bundle& bundle = *opened.Value();
    EXPECT_EQ(bundle.AllAssetNames(), (std::vector<std::string>{"caf\u00e9", "plain"}));
    auto text = bundle.LoadTextAsset("Caf\u00e9");
    ASSERT_TRUE(text) << text.Error();
    EXPECT_EQ(text->Text(), "menu");
    // Placing the plain video as well shows that the entries before it, with their non-ASCII
    // names, do not throw off its range.
    for (const auto& [name, bytes] : {std::pair{"caf\u00e9", video.substr(0, 1000)}, {"plain", video.substr(0, 500)}}) {
        SCOPED_TRACE(name);
        auto clip = bundle.LoadVideoClip(name);
        ASSERT_TRUE(clip) << clip.Error();
        EXPECT_EQ(ReadRange(clip->filePath, clip->offset, clip->size), bytes);
    }
}

TEST_F(BundleTest, SizesBeyondTheFileAreRefusedBeforeAnythingIsAllocated) {
    // Each bundle is a few hundred bytes that claim far more.
    struct Case {
        std::string label;
        HandMadeEntry entry;
        std::string errorPart;
    };
    // Deflate expands roughly a thousandfold at best, so 10 bytes cannot hold 500 MB. In the last
    // case the data starts at 57 (30 header, 7 name, 20 extra); adding 2^64 - 16 wraps to 41,
    // which a plain offset-plus-size check would take as inside the file.
    const Case cases[] = {
        {"500 MB deflated from 10 bytes",
         {.name = "big.txt", .data = std::string(10, 'x'), .method = 8, .size = 500'000'000}, "big.txt"},
        {"500 MB stored in 10 bytes",
         {.name = "big.txt", .data = std::string(10, 'x'), .size = 500'000'000, .compressed = 500'000'000}, "big.txt"},
        {"a stored video whose zip64 size wraps its offset",
         {.name = "big.mp4", .data = "tiny video", .size = ~0ull - 15, .compressed = ~0ull - 15, .zip64 = true}, "outside"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fs::path path = folder / "claims";
        WriteFile(path, HandMadeZip({c.entry}));
        auto opened = Bundle::Open(path);
        // Opening succeeds despite the claims; the refusal is expected from the load.
        ASSERT_TRUE(opened) << opened.Error();
        LargestAllocation allocation;
        std::string error = c.entry.name.ends_with(".mp4") ? opened.Value()->LoadVideoClip("big").Error()
                                                            : opened.Value()->LoadTextAsset("big").Error();
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
        // The limit is 1 MiB, far below the 500 MB claimed, so a buffer sized from the directory
        // would show up here.
        EXPECT_LT(allocation.Bytes(), 1u << 20);
    }
}

// A stored entry's data is its size: two sizes that differ mean a damaged directory, whether the
// entry is read into memory or played in place.
TEST_F(BundleTest, AStoredEntryWhoseTwoSizesDifferIsRefusedAsDamaged) {
    const std::string data = video.substr(0, 1000);
    struct Case {
        const char* label;
        std::uint64_t size;
        std::uint64_t compressed;
    };
    // With 1050 claimed, the data would run from 38 to 1088 in a file of 1114 bytes, so a bounds
    // check alone passes and only comparing the two sizes finds the fault.
    const Case cases[] = {{"claims less than it holds", 400, 1000}, {"claims more than it holds, within the file", 1050, 1000}};
    for (const Case& c : cases) {
        // The same bytes go through both routes: the video is placed in the file, the text is read
        // into memory.
        for (const char* name : {"clip.mp4", "clip.txt"}) {
            SCOPED_TRACE(std::string(c.label) + ", " + name);
            fs::path path = folder / "sizes";
            WriteFile(path, HandMadeZip({{.name = name, .data = data, .size = c.size, .compressed = c.compressed}}));
            auto opened = Bundle::Open(path);
            ASSERT_TRUE(opened) << opened.Error();
            std::string error = std::string_view(name).ends_with(".mp4") ? opened.Value()->LoadVideoClip("clip").Error()
                                                                       : opened.Value()->LoadTextAsset("clip").Error();
            EXPECT_NE(error.find("damaged"), std::string::npos) << error;
        }
    }
}

TEST(Xxh3Test, MatchesXxhsumAndHashesIncrementally) {
    EXPECT_EQ(Xxh3::Hex(""), "99aa06d3014798d86001c324468d497f");  // xxhsum -H2 of an empty file
    EXPECT_EQ(Xxh3::Hex("abc"), "06b05ab6733a618578af5f94892f3950");
    std::string bytes = RandomBytes(3000000);
    Xxh3 hash;
    // The bytes go in as 42 full pieces and a shorter last one, which substr cuts to what is left;
    // the digest must not depend on where the cuts fall.
    for (std::size_t at = 0; at < bytes.size(); at += 70001) hash.Update(std::string_view(bytes).substr(at, 70001));
    EXPECT_EQ(hash.HexDigest(), Xxh3::Hex(bytes));
    fs::path file = fs::temp_directory_path() / "songs-xxh3-test";
    WriteFile(file, bytes);
    EXPECT_EQ(Xxh3::HashFile(file).Value(), Xxh3::Hex(bytes));
    fs::remove(file);
    // With the file gone the result is an error, not the hash of empty input.
    EXPECT_FALSE(Xxh3::HashFile(file));
    EXPECT_TRUE(Xxh3::IsHashText("99aa06d3014798d86001c324468d497f"));
    // Capitals are refused although they spell the same value, so a hash has one accepted spelling
    // and can be compared as text.
    EXPECT_FALSE(Xxh3::IsHashText("99AA06D3014798D86001C324468D497F"));
    EXPECT_FALSE(Xxh3::IsHashText("99aa06d3"));
}

TEST(SafeFileNameTest, RefusesNamesThatCouldLeaveTheirFolder) {
    for (std::string_view good : {"twinkle", "MasterData", "song_01.bundle", "a.b"}) EXPECT_TRUE(IsSafeFileName(good)) << good;
    // The length is given because a plain literal would end at the zero byte and leave just "a".
    const std::string withNul("a\0b", 3);
    // Dots are fine inside a name, as in "a.b", but "x.." is refused along with the bare "." and
    // "..".
    for (std::string_view bad : {std::string_view(""), std::string_view("../x"), std::string_view(".."),
                                 std::string_view("a/b"), std::string_view("a\\b"), std::string_view("x.."),
                                 std::string_view("."), std::string_view(withNul)})
        EXPECT_FALSE(IsSafeFileName(bad)) << bad;
    // The caller's label opens the message, so the error tells which kind of name was refused.
    EXPECT_EQ(CheckSafeFileName("../x", "bundle name").Error(), "bundle name \"../x\" refused: the name holds a path separator");
}
