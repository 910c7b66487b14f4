/*
 * Checks how ConfigFile turns text into values and problem messages, where it looks for its file,
 * and what loading makes of a missing file, a folder and a real one. Parsing and resolving get
 * everything as arguments; the last test alone touches the disk, inside a TempFolder.
 */
#include "engine/core/AppIdentity.h"
#include "engine/storage/ConfigFile.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

TEST(ConfigFileTests, ReadsKeyValueLinesSkipsCommentsAndReportsBrokenLines) {
    const ConfigFile file = ConfigFile::Parse(
        "# the family server\n"
        "  server =  https://songs.example.com  \r\n"
        "\n"
        "no equals sign here\n"
        " = value without a key\n"
        "content-server=http://127.0.0.1:8080\n"
        "server = https://later.example.com\n"
        "empty =\n");
    // A later line with the same key replaces the earlier one.
    EXPECT_EQ(file.Value("server"), "https://later.example.com");
    EXPECT_EQ(file.Value("content-server"), "http://127.0.0.1:8080");
    EXPECT_EQ(file.Value("empty"), "");
    EXPECT_EQ(file.Value("missing"), std::nullopt);
    EXPECT_EQ(file.Problems(), (std::vector<std::string>{"line 4: not \"key = value\"", "line 5: not \"key = value\""}));
}

TEST(ConfigFileTests, ResolvesUnderTheXdgConfigFolderElseHome) {
    AppIdentity::Set({.name = "Songs", .shortName = "songs"});
    EXPECT_EQ(ConfigFile::Resolve("/cfg", "/home/a").Value(), "/cfg/songs/songs.conf");
    // A relative first folder is passed over just like an empty one.
    EXPECT_EQ(ConfigFile::Resolve("relative", "/home/a").Value(), "/home/a/.config/songs/songs.conf");
    EXPECT_EQ(ConfigFile::Resolve("", "/home/a").Value(), "/home/a/.config/songs/songs.conf");
    EXPECT_FALSE(ConfigFile::Resolve("", ""));
}

TEST(ConfigFileTests, AMissingFileIsEmptyAndAFolderIsAFailure) {
    TempFolder folder;
    auto missing = ConfigFile::Load(folder / "songs.conf");
    ASSERT_TRUE(missing) << missing.Error();
    EXPECT_TRUE(missing->Values().empty());
    EXPECT_FALSE(ConfigFile::Load(folder.path));
    std::ofstream(folder / "songs.conf") << "server = http://a:1\n";
    EXPECT_EQ(ConfigFile::Load(folder / "songs.conf")->Value("server"), "http://a:1");
}
