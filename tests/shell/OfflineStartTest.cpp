// Whether a run without the network is offered (the last online start's phase, its master
// database and bundle manifest, and a stored song), and when such a run goes back to the normal
// start-up.
#include "ShellFixture.h"

#include "app/OfflineStart.h"
#include "bundles/AssetbundleManager.h"
#include "bundles/AssetbundleSettings.h"
#include "bundles/Resources.h"
#include "common/ApplicationRestart.h"
#include "common/OfflineMode.h"
#include "engine/platform/Device.h"
#include "engine/storage/DataPaths.h"
#include "masterdata/MasterData.h"

#include "support/TempFolder.h"

#include <fstream>

namespace fs = std::filesystem;

namespace {
// The parent folders are made first because an ofstream does not create them and would fail
// without a word. The single byte keeps the file from being empty.
void Touch(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
}

class OfflineStartTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        // Kept so that TearDown can put it back; the temporary folder belongs to this one test.
        before = DataPaths::DataFolder();
        ASSERT_TRUE(DataPaths::SetDataFolder(folder.path).IsOk());
        // Where the bundle manifest of this platform (13: the desktop's code) is named.
        fs::create_directories(folder / "resources");
        std::ofstream(folder / "resources" / "AssetbundleSettings.json")
            << R"({"masterDataDownloadUri": "http://127.0.0.1:9/md", "settingsInfos": [{"TargetPlatform": )"
            << 13 << R"(, "DownloadUri": "http://127.0.0.1:9/b", "ManifestName": "Linux"}]})";
        Resources::SetBuiltInFolder(folder / "resources");
        // Closed again now that the data folder has moved, so that an instance opened earlier is
        // not carried into the test.
        Preferences::CloseInstance();
        ApplicationRestart::requested.Add(&restarts, &Counter::Count);
    }
    void TearDown() override {
        // The event is static and holds the address of a member of this fixture, which gtest
        // destroys after each test, so the subscription has to go first.
        ApplicationRestart::requested.Remove(&restarts, &Counter::Count);
        // The flag is static, and a test that stops at a failed assertion could leave it set for
        // the next one.
        OfflineMode::active = false;
        Preferences::CloseInstance();
        Resources::SetBuiltInFolder({});
        (void)DataPaths::SetDataFolder(before);
        ShellFixture::TearDown();
    }

    struct Counter {
        int count = 0;
        void Count() { ++count; }
    };
    TempFolder folder;
    fs::path before;
    Counter restarts;
};

// Adds the conditions one at a time and expects an offer only once all are met, then takes the
// manifest and the database away in turn to show that each is needed by itself.
TEST_F(OfflineStartTest, OfferedOnlyWithTheLastPhaseItsDatabaseTheManifestAndAStoredSong) {
    const auto settings = AssetbundleSettings::LoadBuiltIn();
    ASSERT_TRUE(settings);
    const AssetbundleSettingsInfo* info = settings->GetSettingsInfo(Device::Platform());
    ASSERT_NE(info, nullptr);
    const fs::path manifest = AssetbundleManager::ManifestFolder() / info->ManifestName;
    const fs::path database = MasterData::DatabasePath("dev").Value();
    const fs::path storage = folder / "AssetData";
    // Stored bundles are named by bundle, underscore and a hash of 32 characters, here 32 times
    // the letter a.
    const std::string hash(32, 'a');

    EXPECT_FALSE(OfflineStart::Available());
    OfflineStart::RememberOnlineStart("dev");
    Touch(database);
    Touch(manifest);
    EXPECT_FALSE(OfflineStart::Available()) << "no song stored";
    Touch(storage / ("masterdata_" + hash));
    // Neither name may count as a song: this one goes on after the full hash, and the next has
    // "short" where the 32 characters belong.
    Touch(storage / ("wheels_bus_" + hash + ".tmp-abc123"));
    Touch(storage / "wheels_bus_short");
    EXPECT_FALSE(OfflineStart::Available()) << "the master data's bundle and unfinished files are no songs";
    Touch(storage / ("wheels_bus_" + hash));
    EXPECT_TRUE(OfflineStart::Available());
    fs::remove(manifest);
    EXPECT_FALSE(OfflineStart::Available()) << "no manifest kept";
    Touch(manifest);
    fs::remove(database);
    EXPECT_FALSE(OfflineStart::Available()) << "no master database";
}

TEST_F(OfflineStartTest, AnOfflineRunRestartsOnlyWhenTheNetworkComesBack) {
    using R = NetworkReachability;
    struct Case {
        const char* what;
        R start;
        std::vector<R> seen;
        int restarts;
    };
    // A restart needs a change from no network to some network. In the last case the run starts
    // with a network, so only the loss seen first makes the later carrier network count as a
    // return.
    const Case cases[] = {
        {"no network throughout", R::NotReachable, {R::NotReachable, R::NotReachable}, 0},
        {"the network comes back", R::NotReachable, {R::NotReachable, R::ReachableViaLocalAreaNetwork}, 1},
        {"a network that reaches no server stays", R::ReachableViaLocalAreaNetwork, {R::ReachableViaLocalAreaNetwork}, 0},
        {"lost, then back", R::ReachableViaLocalAreaNetwork, {R::NotReachable, R::ReachableViaCarrierDataNetwork}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restarts.count = 0;
        // Set again for each case, because a case that restarts has cleared it.
        OfflineMode::active = true;
        OfflineStart::StartWatching(c.start);
        for (R now : c.seen) OfflineStart::WatchReachability(now);
        EXPECT_EQ(restarts.count, c.restarts);
        EXPECT_EQ(OfflineMode::active, c.restarts == 0);
    }
}

// Going into an offline run and leaving it each ask for a restart, so the count goes from 1 to 2.
TEST_F(OfflineStartTest, BeginningAnOfflineRunRestartsIntoIt) {
    OfflineStart::Begin();
    EXPECT_TRUE(OfflineMode::active);
    EXPECT_EQ(restarts.count, 1);
    OfflineStart::End();
    EXPECT_FALSE(OfflineMode::active);
    EXPECT_EQ(restarts.count, 2);
}
}  // namespace
