/*
 * Checks how the data folder is chosen and then put into use. The choice is worked out from
 * arguments, so no environment variable has to change, but it also depends on the process-wide
 * application identity, which must be set first. Setting a folder changes process-wide state that
 * both DataPaths and Device report.
 */
#include "engine/storage/DataPaths.h"

#include "engine/core/AppIdentity.h"

#include "engine/platform/Device.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

TEST(DataPaths, ResolvesOptionThenXdgThenHome) {
    // The folder is named by the application's identity, never by the engine.
    AppIdentity::Set({"Rhymes", "rhymes"});
    struct Case {
        std::optional<std::filesystem::path> option;
        std::string xdg, home;
        std::optional<std::string> expected;  // none: no folder can be named
    };
    // An option is taken as it stands, even a relative one, and gets no short name appended. An
    // empty option counts as none, so the third row falls through to "/xdg/rhymes". A relative XDG
    // value is passed over in favour of home.
    const Case cases[] = {
        {"/opt/data", "/xdg", "/home/u", "/opt/data"},
        {"relative/dir", "", "", "relative/dir"},
        {std::filesystem::path(), "/xdg", "/home/u", "/xdg/rhymes"},
        {std::nullopt, "/xdg", "/home/u", "/xdg/rhymes"},
        {std::nullopt, "", "/home/u", "/home/u/.local/share/rhymes"},
        {std::nullopt, "not/absolute", "/home/u", "/home/u/.local/share/rhymes"},
        {std::nullopt, "", "", std::nullopt},
    };
    for (const auto& c : cases) {
        auto folder = DataPaths::Resolve(c.option, c.xdg, c.home);
        SCOPED_TRACE("xdg '" + c.xdg + "' home '" + c.home + "'");
        if (!c.expected) {
            EXPECT_FALSE(folder.IsOk());
            continue;
        }
        ASSERT_TRUE(folder.IsOk()) << folder.Error();
        EXPECT_EQ(folder->string(), *c.expected);
    }
    AppIdentity::Set({});
    EXPECT_FALSE(DataPaths::Resolve(std::nullopt, "/xdg", "/home/u")) << "no short name, no folder to guess";
}

TEST(DataPaths, SetDataFolderCreatesItAndPointsFreeSpaceThere) {
    TempFolder folder;
    auto nested = folder / "a" / "b";
    ASSERT_TRUE(DataPaths::SetDataFolder(nested).IsOk());
    EXPECT_TRUE(std::filesystem::is_directory(nested));
    EXPECT_EQ(DataPaths::DataFolder(), nested);
    EXPECT_EQ(Device::StorageFolder(), nested);

    std::ofstream(folder / "plain-file") << "x";
    EXPECT_FALSE(DataPaths::SetDataFolder(folder / "plain-file").IsOk());
    // A failed call leaves the earlier folder in force.
    EXPECT_EQ(DataPaths::DataFolder(), nested);
}
