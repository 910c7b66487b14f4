/*
 * These tests drive the manager's static interface against the fixture's local server and judge it
 * by handler counts, server request counts and files on disk. A test serves its bundles first and
 * then calls ReadyManager, because the manifest lists what is served at that moment. After that it
 * installs its handlers, starts a download or a size check, and runs frames until the state it
 * waits for appears. Where no frame runs between a call and its check, the test asserts that the
 * result is there when the call returns.
 */
#include "BundleFixture.h"

#include "bundles/Resources.h"
#include "common/GlobalStateData.h"

namespace {
// Counting shows a handler that ran twice as well as one that did not run. errorInHandler holds
// the message as it read inside the failure handler, so a test can check that the error is already
// set by then.
struct Reports {
    int finished = 0;
    int failed = 0;
    std::string errorInHandler;
};

// The handlers are static and refer to the caller's struct, so it has to live through every frame
// that can end a download. The next SetUp sets both handlers back to null.
void Install(Reports& reports) {
    AssetbundleManager::OnFinished = [&reports] { ++reports.finished; };
    AssetbundleManager::OnFailedDownload = [&reports] {
        ++reports.failed;
        reports.errorInHandler = AssetbundleManager::ErrorMessage();
    };
}
}  // namespace

class AssetbundleManagerTest : public BundleFixture {};

TEST_F(AssetbundleManagerTest, WithoutBundlesEverythingCountsAsLoadedAtOnce) {
    CreateManager(false);
    std::vector<bool> told;
    // The subscription has to stand before Initialize, because with bundles off the subscribers
    // are told inside that call.
    AssetbundleManager::OnInitialize.Add([&told](bool success) { told.push_back(success); });
    AssetbundleManager::Initialize();
    EXPECT_EQ(told, std::vector<bool>{true});  // before Initialize returned
    EXPECT_TRUE(AssetbundleManager::IsReady());
    Reports reports;
    Install(reports);
    AssetbundleManager::StartDownloadAssetbundle("anything", false);
    EXPECT_EQ(reports.finished, 1);
    EXPECT_TRUE(AssetbundleManager::IsLoadedBundle("whatever"));
    bool sized = false;
    // sized turns true only if the callback ran with 0, and no frame runs before the check, so the
    // answer has to come within the call.
    AssetbundleManager::CheckAssetbundleSize("anything", [&sized](std::int64_t size) { sized = size == 0; });
    EXPECT_TRUE(sized);
    AssetDownloader::DownloadOrEnqueue("anything");
    EXPECT_TRUE(QueueIdle());
}

TEST_F(AssetbundleManagerTest, NothingHappensWhileNotReady) {
    // Without a manager, without a record for the platform, and before the manifest arrived.
    AssetbundleManager::Initialize();
    EXPECT_FALSE(AssetbundleManager::IsReady());
    CreateManager();
    int told = 0;
    AssetbundleManager::OnInitialize.Add([&told](bool) { ++told; });
    AssetbundleSettings otherPlatform;
    // The fixture sets the platform to LinuxPlayer, so an Android record does not match.
    // Initialize then tells its subscribers nothing, not even false, and told stays 0.
    otherPlatform.settingsInfos.push_back({RuntimePlatform::Android, BundleUri(), ManifestName});
    AssetbundleManager::Initialize(&otherPlatform);
    EXPECT_FALSE(AssetbundleManager::IsReady());
    EXPECT_EQ(told, 0);

    Serve("song", {SongBundle("song")});
    PublishManifest();
    const auto settings = Settings(BundleUri());
    AssetbundleManager::Initialize(&settings);
    ASSERT_FALSE(AssetbundleManager::IsReady());  // the manifest is still on its way
    Reports reports;
    Install(reports);
    bool sized = false;
    // These calls fall between Initialize and the arrival of the manifest. They are dropped rather
    // than kept for later: even once the manager is ready they lead to no handler call, no size
    // callback and no request.
    AssetbundleManager::StartDownloadAssetbundle("song", false);
    AssetbundleManager::StartDownloadAllAssetbundle();
    AssetbundleManager::CheckAssetbundleSize("song", [&sized](std::int64_t) { sized = true; });
    EXPECT_FALSE(AssetbundleManager::IsCached("song"));
    EXPECT_EQ(AssetbundleManager::GetAssetBundle("song"), nullptr);
    ASSERT_TRUE(RunUntil([] { return AssetbundleManager::IsReady(); }));
    EXPECT_EQ(told, 1);
    // The extra frames give a postponed call the chance to show itself before the counts are read.
    Engine::RunFrames(5);
    EXPECT_EQ(reports.finished + reports.failed, 0);
    EXPECT_FALSE(sized);
    EXPECT_FALSE(AssetbundleManager::IsLoadedBundle("song"));
    EXPECT_EQ(Requests("GET", "song") + Requests("HEAD", "song"), 0);
}

TEST_F(AssetbundleManagerTest, ListStopsAtItsFirstFailure) {
    Serve("first", {SongBundle("first")});
    // The fault touches only the answers. The manifest still lists this bundle with its true hash,
    // so the failure comes from the download and not from an unknown name.
    Serve("second", {SongBundle("second"), Fault::Status404});
    Serve("third", {SongBundle("third")});
    ReadyManager();
    Reports reports;
    Install(reports);
    AssetbundleManager::ClearDownloadList();
    for (const char* name : {"first", "second", "third"}) AssetbundleManager::AddDownloadList(name, false);
    // The index counts from 1, so a fresh list of three reads 1 of 3 and moves to 2 when "second"
    // becomes the current name.
    EXPECT_EQ(AssetbundleManager::DownloadIndex(), 1);
    EXPECT_EQ(AssetbundleManager::DownloadMaxCount(), 3);
    AssetbundleManager::StartDownloadAssetbundle();
    EXPECT_FALSE(AssetbundleManager::IsDone());
    EXPECT_EQ(AssetbundleManager::DownloadBundleName(), "first");
    ASSERT_TRUE(RunUntil([] { return AssetbundleManager::DownloadIndex() == 2; }));
    EXPECT_EQ(AssetbundleManager::DownloadBundleName(), "second");
    ASSERT_TRUE(RunUntil([] { return AssetbundleManager::IsDone(); }));

    EXPECT_EQ(reports.finished, 0);
    EXPECT_EQ(reports.failed, 1);
    // This text was copied while the failure handler ran, so it proves the message is set before
    // the handler is called.
    EXPECT_NE(reports.errorInHandler.find("404"), std::string::npos) << reports.errorInHandler;
    EXPECT_TRUE(AssetbundleManager::IsLoadedBundle("first"));
    EXPECT_FALSE(AssetbundleManager::IsLoadedBundle("second"));
    EXPECT_EQ(Requests("GET", "third"), 0);
    // After a failure the list is back at rest: index 1, count 0 and no current name. An index
    // above the count is normal here.
    EXPECT_EQ(AssetbundleManager::DownloadIndex(), 1);
    EXPECT_EQ(AssetbundleManager::DownloadMaxCount(), 0);
    EXPECT_EQ(AssetbundleManager::DownloadBundleName(), "");
    // The whole folder listing is compared, so a partial file left behind by "second" would fail
    // the test too.
    EXPECT_EQ(FilesIn(AssetData()), std::vector<std::string>{VersionFile("first")});
}

TEST_F(AssetbundleManagerTest, EmptyAndAlreadyLoadedListsEndWithoutTouchingTheNetwork) {
    Serve("song", {SongBundle("song")});
    ReadyManager();
    Reports reports;
    Install(reports);
    AssetbundleManager::ClearDownloadList();
    // An empty list counts as finished, not failed, and OnFinished runs before the call returns.
    AssetbundleManager::StartDownloadAssetbundle();
    EXPECT_TRUE(AssetbundleManager::IsDone());
    EXPECT_EQ(reports.finished, 1);

    AssetbundleManager::StartDownloadAssetbundle("song", false);
    ASSERT_TRUE(RunUntil([] { return AssetbundleManager::IsDone(); }));
    ASSERT_EQ(reports.finished, 2);
    // Both values come from the real download just made. Starting a bundle that is already loaded
    // has to leave them as they are.
    const float progress = AssetbundleManager::Progress();
    const std::int64_t size = AssetbundleManager::AssetbundleSize();
    EXPECT_GT(size, 0);
    AssetbundleManager::StartDownloadAssetbundle("SONG", false);  // the table ignores case
    EXPECT_EQ(reports.finished, 3);
    EXPECT_EQ(AssetbundleManager::Progress(), progress);
    EXPECT_EQ(AssetbundleManager::AssetbundleSize(), size);
    EXPECT_EQ(Requests("GET", "song"), 1);
}

TEST_F(AssetbundleManagerTest, DependenciesComeFirstAndLoadedBundlesServeResources) {
    // Both bundles hold an asset of the same name with different text, so the text read further
    // down tells which bundle it came from.
    Serve("shared", {MakeBundle({{"master_data_dev.bytes", {}, "database bytes"}})});
    Served masterData(MakeBundle({{"master_data_dev.bytes", {}, "the master data"}}));
    // Serve stores its own copy, so the dependency has to be set before that call to reach the
    // manifest.
    masterData.dependencies = {"shared"};
    Serve("masterdata", masterData);
    ReadyManager();
    AssetbundleManager::ClearDownloadList();
    AssetbundleManager::AddDownloadList("MasterData", true);
    AssetbundleManager::AddDownloadList("shared", false);
    // Adding with true puts the dependency in front of the bundle that needs it, while adding with
    // false appends just the name. Duplicates stay in the list, and an added name keeps the
    // spelling the caller used.
    EXPECT_EQ(AssetbundleManager::instance->downloadList, (std::vector<std::string>{"shared", "MasterData", "shared"}));
    for (const char* asked : {"MasterData", "masterdata", "MASTERDATA", "Shared"})
        EXPECT_TRUE(AssetbundleManager::hasDownloadList(asked)) << asked;  // names ignore case
    EXPECT_FALSE(AssetbundleManager::hasDownloadList("Master"));
    Reports reports;
    Install(reports);
    AssetbundleManager::StartDownloadAssetbundle();
    ASSERT_TRUE(RunUntil([&reports] { return reports.finished == 1; }));
    EXPECT_EQ(Requests("GET", "shared"), 1);  // the second entry found it loaded

    auto bundle = AssetbundleManager::GetAssetBundle("MasterData");
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(bundle, AssetbundleManager::GetAssetBundle("masterdata"));
    // The first part of the path names the bundle and the rest names the asset without its
    // extension.
    auto text = Resources::Load<TextAsset>("MasterData/master_data_dev");
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->Text(), "the master data");

    // After this call the asset can no longer be loaded through Resources, yet the bundle still
    // counts as loaded until UnloadAssetbundle.
    AssetbundleManager::UnloadAsset("MasterData", true);
    EXPECT_TRUE(AssetbundleManager::IsLoadedBundle("MasterData"));
    EXPECT_FALSE(Resources::Load<TextAsset>("MasterData/master_data_dev").has_value());
    AssetbundleManager::UnloadAssetbundle("MasterData");
    EXPECT_FALSE(AssetbundleManager::IsLoadedBundle("MasterData"));
}

TEST_F(AssetbundleManagerTest, SizeChecksKeepTheirOwnResultsBesideARunningDownload) {
    // The clip alone is 4,194,304 bytes, of which the server sends 1000 and then goes quiet. The
    // download stays open until the stall limit ends it.
    Serve("big", {SongBundle("big", 4 << 20), Fault::Stall});
    const std::string small = SongBundle("small");
    Serve("small", {small});
    Serve("missing", {SongBundle("missing"), Fault::Status404});
    ReadyManager();
    // Twice the fixture's limit, which leaves the three size checks more time to finish while the
    // download is still open.
    AssetbundleManager::stallTime = 2s;
    Reports reports;
    Install(reports);
    AssetbundleManager::StartDownloadAssetbundle("big", false);
    ASSERT_TRUE(RunUntil([] { return AssetbundleManager::Progress() > 0; }));
    std::map<std::string, std::int64_t> sizes;
    // The callbacks run after the loop has moved on, so each keeps its own copy of the name
    // pointer, which points to a string literal.
    for (const char* name : {"small", "missing", "big"})
        AssetbundleManager::CheckAssetbundleSize(name, [&sizes, name](std::int64_t size) { sizes[name] = size; });
    ASSERT_TRUE(RunUntil([&sizes] { return sizes.size() == 3; }));
    EXPECT_EQ(sizes["small"], static_cast<std::int64_t>(small.size()));
    // A failed check still calls back, with 0 as the size.
    EXPECT_EQ(sizes["missing"], 0);
    const std::int64_t bigSize = sizes["big"];
    EXPECT_GT(bigSize, 4 << 20);
    EXPECT_FALSE(AssetbundleManager::IsDone());  // the download goes on, undisturbed
    // The size checks report to their callbacks alone: the manager's own size still reads 0
    // although three results have arrived.
    EXPECT_EQ(AssetbundleManager::AssetbundleSize(), 0);
    ASSERT_TRUE(RunUntil([] { return AssetbundleManager::IsDone(); }));
    EXPECT_EQ(reports.failed, 1);
    EXPECT_NE(AssetbundleManager::ErrorMessage().find("stalled"), std::string::npos) << AssetbundleManager::ErrorMessage();
    EXPECT_EQ(AssetbundleManager::AssetbundleSize(), bigSize);  // the failed download's own announced size
}

TEST_F(AssetbundleManagerTest, FailedManifestTellsFalseAndTheInitializerOffersARestart) {
    auto& created = CreateManager();
    auto& initializer = created.Object().AddComponent<AssetBundleManagerInitializer>();
    (void)initializer;
    Engine::RunFrame();  // its first frame: bundles in use, subscribed
    EXPECT_TRUE(AssetbundleManager::UseAssetbundle());
    EXPECT_FALSE(AssetbundleManager::UseCacheStorage());
    GlobalStateData::phase = "beta";
    const auto settings = Settings(BundleUri());  // nothing published: the manifest is a 404
    AssetbundleManager::Initialize(&settings);
    // The fixture records message boxes instead of showing them, so a new entry means the
    // initializer has reacted to the failure.
    ASSERT_TRUE(RunUntil([this] { return !boxes.empty(); }));
    EXPECT_EQ(boxes[0], "Failed to initialize AssetbundleManager.\nPhase is beta.");
    EXPECT_NE(AssetbundleManager::ErrorMessage().find("404"), std::string::npos);
    EXPECT_FALSE(AssetbundleManager::IsReady());
    EXPECT_FALSE(AssetBundleManagerInitializer::IsInitialized());
    // This plays the user's yes, which has to reach the restart hook exactly once.
    boxActions[0]();
    EXPECT_EQ(restarts, 1);

    std::string startedWith;
    AssetBundleManagerInitializer::startMasterDataLoading = [&startedWith](MasterDataLoader*, const std::string& phase) {
        startedWith = phase;
    };
    PublishManifest();
    // The same manager is initialized again after its failure, now with a manifest to find, and
    // the initializer's subscription still works.
    AssetbundleManager::Initialize(&settings);
    ASSERT_TRUE(RunUntil([] { return AssetBundleManagerInitializer::IsInitialized(); }));
    EXPECT_FALSE(startedWith.empty());
    // The hook refers to the local startedWith, so it is cleared before that string goes away.
    AssetBundleManagerInitializer::startMasterDataLoading = nullptr;
}

TEST_F(AssetbundleManagerTest, ASecondManagerRemovesItself) {
    auto& first = CreateManager();
    CreateManager();
    // A frame has to pass before the check. The instance must still be the first manager, not the
    // one created last.
    Engine::RunFrame();
    EXPECT_EQ(AssetbundleManager::instance, &first);
}
