// The real binary under automation against the real development server: a song downloaded, the
// kid lock passed, the storage page shows the song, it is deleted (its file is gone from the data
// folder), and the next tap downloads it again.
#include "DevServerProcess.h"
#include "SongsProcess.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
// The same name serves as the published bundle's file name, the card's fileName and the name of
// the row on the storage page, so all three must agree.
const std::string song = "wheels_bus";
const std::string card = "Canvas/Scroll View/Content/Wheels on the Bus";
const std::string page = "StoragePage/Page";

std::string Json(const nlohmann::json& command) { return command.dump(); }
// A list of pairs that each start with a string becomes a JSON object, so the helpers here build
// commands without writing quotes by hand, and paths with spaces such as the card's need no care.
std::string WaitState(const std::string& path, const std::string& kind, const std::string& member, const nlohmann::json& value) {
    return Json({{"cmd", "waitState"}, {"path", path}, {"kind", kind}, {"member", member}, {"value", value}, {"seconds", 60}});
}
std::string Click(const std::string& path) { return Json({{"cmd", "click"}, {"path", path}}); }
std::string WaitActive(const std::string& path) { return Json({{"cmd", "waitActive"}, {"path", path}, {"limit", 600}}); }

// From the start to the catalogue with every thumbnail built; a fresh process starts with the tap.
std::vector<std::string> ToTheCatalogue() {
    // Login, master data and the bundle initializer are awaited before the tap, so the catalogue
    // opens with everything it needs. The last wait, for the card to carry the song's fileName,
    // keeps a later click from reaching a card that is not filled yet. That makes seven commands,
    // which callers extend with their own.
    std::vector<std::string> commands{
        R"({"cmd":"waitState","kind":"AppManager","member":"loginFinish","value":true,"seconds":60})",
        R"({"cmd":"waitState","kind":"MasterDataLoader","member":"IsLoaded","value":true,"seconds":60})",
        R"({"cmd":"waitState","kind":"AssetBundleManagerInitializer","member":"IsInitialized","value":true,"seconds":60})"};
    commands.push_back(Json({{"cmd", "waitActive"}, {"path", "IntroCanvas/TaptoStart"}, {"limit", 100000}}));
    commands.push_back(Click("IntroCanvas/TaptoStart"));
    commands.push_back(R"({"cmd":"waitScene","name":"Rud_Udi_Songs","limit":100000})");
    commands.push_back(WaitState(card, "VideoThumbnail", "fileName", song));
    return commands;
}

// The files of the data folder holding exactly the published bundle's bytes.
std::vector<fs::path> StoredCopies(const fs::path& data, const std::string& published) {
    // Files are matched by content, so the name or subfolder the application picks does not
    // matter. The size is compared first, which spares reading the others. A folder that cannot be
    // opened gives an empty list, just like one without the song.
    std::vector<fs::path> copies;
    std::error_code error;
    for (fs::recursive_directory_iterator it(data, error), end; !error && it != end; it.increment(error))
        if (it->is_regular_file() && it->file_size() == published.size() && ReadAll(it->path()) == published)
            copies.push_back(it->path());
    return copies;
}

}  // namespace

TEST(StoragePageEndToEndTest, ASongDeletedOnTheStoragePageLeavesTheDiskAndIsDownloadedAgain) {
    SongsProcess process;
    DevServerProcess server(process.DataDir() / "server");
    ASSERT_TRUE(server.IsRunning()) << server.StartError();
    const fs::path data = process.DataDir() / "data";
    const std::vector<std::string> args = server.AppArgs(data);
    const std::string published = ReadAll(fs::path(SONGS_BINARY_DIR) / "publish/bundles/Linux" / song);
    ASSERT_FALSE(published.empty());
    const fs::path screenshots = fs::path(SONGS_BINARY_DIR) / "catalogue-screenshots";
    fs::create_directories(screenshots);

    // First run: tap to start, then a tap on the song downloads it.
    std::vector<std::string> first = ToTheCatalogue();
    first.push_back(Click(card));
    first.push_back(WaitState(card, "VideoThumbnail", "fill", 0));
    first.push_back(R"({"cmd":"quit"})");
    const ProcessResult downloaded = process.Run(args, first, 100);
    ExpectAllOk(downloaded, first.size());
    ASSERT_EQ(StoredCopies(data, published).size(), 1u) << "the song is stored once";

    // Second run, in Korean: the kid lock (its numbers queued: 1, 2, 3), the page, the deletion.
    server.Query("UPDATE account SET sys_lang = 23 WHERE acc_id = 'demo'");
    std::vector<std::string> second = ToTheCatalogue();
    second.push_back(R"({"cmd":"random","draws":[0,0,0]})");
    second.push_back(Click("Canvas/StorageButton"));
    second.push_back(WaitActive("KidsLockPopup/Panel/ButtonGrid"));
    for (const char* button : {"NumberButton0", "NumberButton1", "NumberButton2"})
        second.push_back(Click(std::string("KidsLockPopup/Panel/ButtonGrid/") + button));
    const std::size_t pageShown = second.size();
    second.push_back(WaitActive(page + "/List/Content/" + song));
    second.push_back(R"({"cmd":"tree"})");
    second.push_back(Json({{"cmd", "screenshot"}, {"file", (screenshots / "Rud_Udi_Songs-storage-e2e-ko.png").string()}}));
    // The stored song's first opening in this run may still hold it; its row can be deleted once done.
    second.push_back(WaitActive(page + "/List/Content/" + song + "/DeleteButton"));
    second.push_back(Click(page + "/List/Content/" + song + "/DeleteButton"));
    second.push_back(R"({"cmd":"frames","count":2})");
    second.push_back(R"({"cmd":"tree"})");
    second.push_back(Click(page + "/CloseButton"));
    second.push_back(WaitState(card, "VideoThumbnail", "fill", 1));
    second.push_back(R"({"cmd":"quit"})");
    const ProcessResult deleted = process.Run(args, second, 100);
    ExpectAllOk(deleted, second.size());
    if (HasFailure()) return;
    const nlohmann::json* listed = ComponentState(deleted.answers[pageShown + 1], "StoragePage");
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ((*listed)["open"], true);
    ASSERT_EQ((*listed)["songs"].size(), 1u) << listed->dump();
    EXPECT_EQ((*listed)["songs"][0]["fileName"], song);
    EXPECT_EQ((*listed)["songs"][0]["bytes"], published.size()) << "the size of the stored file";
    const nlohmann::json* after = ComponentState(deleted.answers[pageShown + 6], "StoragePage");
    ASSERT_NE(after, nullptr);
    EXPECT_TRUE((*after)["songs"].empty()) << after->dump();
    EXPECT_TRUE(StoredCopies(data, published).empty()) << "the song's file is gone";
    EXPECT_TRUE(fs::exists(data / "prefs.sqlite")) << "the settings stay";

    // Third run: the card is covered, and its next tap downloads the song again.
    std::vector<std::string> third = ToTheCatalogue();
    third.push_back(WaitState(card, "VideoThumbnail", "fill", 1));
    third.push_back(Click(card));
    third.push_back(WaitState(card, "VideoThumbnail", "fill", 0));
    third.push_back(R"({"cmd":"quit"})");
    const ProcessResult again = process.Run(args, third, 100);
    ExpectAllOk(again, third.size());
    EXPECT_EQ(StoredCopies(data, published).size(), 1u) << "downloaded again";
}
