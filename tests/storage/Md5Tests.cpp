/*
 * Checks MD5 digests of text, of data fed in pieces and of files. The published vectors pin down
 * the one-shot text digest, which then serves as the reference for the other two on generated
 * data.
 */
#include "engine/storage/Md5.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {
// Makes repeatable bytes that differ from their neighbours: 7, 138, then 269 & 0xff = 13. As 131
// is odd, the sequence repeats after 256 bytes.
std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + 7) & 0xff);
    return bytes;
}
}  // namespace

TEST(Md5, KnownVectors) {
    struct Case {
        std::string text;
        const char* digest;
    };
    // The 80-digit text spans more than one 64-byte MD5 block. The last text needs its explicit
    // length, or it would stop at the NUL.
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        {std::string("a\0b", 3), "70350f6027bce3713f6b76473084309b"},
    };
    for (const auto& c : cases) EXPECT_EQ(Md5::OfText(c.text), c.digest) << "input size " << c.text.size();
}

TEST(Md5, IncrementalMatchesOneShotAndStartsAfreshAfterFinish) {
    std::string text = Pattern(100000);
    Md5 md5;
    // 4093 is not a multiple of 64, so pieces end inside a block and the remainder must carry
    // over. The last piece is 1768 bytes, since substr stops at the end.
    for (std::size_t at = 0; at < text.size(); at += 4093) md5.Update(std::string_view(text).substr(at, 4093));
    EXPECT_EQ(md5.Finish(), Md5::OfText(text));
    md5.Update("abc");
    EXPECT_EQ(md5.Finish(), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(Md5, OfFileHashesEveryByteOfFilesLargerThanItsBuffer) {
    TempFolder folder;
    // An empty file, one of exactly 65536 bytes, and one of 196615 bytes that ends in a short
    // read.
    for (std::size_t size : {std::size_t{0}, std::size_t{65536}, std::size_t{3 * 65536 + 7}}) {
        std::string bytes = Pattern(size);
        auto path = folder / ("data-" + std::to_string(size));
        std::ofstream(path, std::ios::binary) << bytes;
        auto digest = Md5::OfFile(path);
        ASSERT_TRUE(digest.IsOk()) << digest.Error();
        EXPECT_EQ(*digest, Md5::OfText(bytes)) << "size " << size;
    }
}

TEST(Md5, OfFileOfAMissingFileIsAnError) {
    TempFolder folder;
    auto digest = Md5::OfFile(folder / "missing");
    ASSERT_FALSE(digest.IsOk());
    EXPECT_NE(digest.Error().find("missing"), std::string::npos);
}
