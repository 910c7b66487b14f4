// The master data in the application's start, against a real bundle server on 127.0.0.1: the bundle
// path, and the normal start where the bundle manager's initialization brings the tables in.

#include "MasterFixture.h"
#include "bundles/BundleFixture.h"
#include "support/ProtocolServer.h"

#include "app/AppManager.h"
#include "bundles/Resources.h"
#include "common/CommonExtension.h"
#include "engine/core/FindObjects.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/storage/Md5.h"
#include "engine/storage/Preferences.h"
#include "masterdata/MasterDataLoader.h"
#include "masterdata/MasterTableSongs.h"
#include "net/WebRequestManager.h"
#include "scenes/SceneRegistry.h"
#include "ui/MessageBoxPopup.h"

namespace {

// Runs the master data loader against files the test itself publishes. Results are judged by which
// song number is in the table, the digest of the local file and the number of boxes shown. The
// loader's flags and the song table are static and outlive a test, so SetUp and TearDown put them
// back.
class MasterDataStartTest : public BundleFixture {
protected:
    void SetUp() override {
        BundleFixture::SetUp();
        // A song or a true IsLoaded left by an earlier test would let a lookup or a wait succeed
        // before anything was loaded.
        MasterTableSongs::Clear();
        MasterDataLoader::IsLoaded = false;
        MessageBoxPopup::message.clear();
        // Stands in for the real box: building its scene only raises the count. The lambda holds
        // this fixture, so it is of use only while the test runs.
        SceneManager::Register(MessageBoxPopup::SceneName, [this](Scene&) { ++boxesShown; });
    }
    void TearDown() override {
        MasterDataLoader::useAssetbundle = true;
        BundleFixture::TearDown();
    }

    // A real database holding one song.
    std::string SongsDatabase(int mid) {
        const fs::path path = root / ("songs-" + std::to_string(mid) + ".sqlite");
        // SongsDatabase(7) is called once per fault in the failure test and names the same file
        // each time; without the removal the later calls would open the earlier database and add
        // to it.
        fs::remove(path);
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        // The number goes in as the eighth value of the row, and it is what GetInfo is asked for
        // later: SongsDatabase(42) gives a table where only GetInfo(42) finds a song.
        const std::string sql = std::string(masterSchema) +
                                "INSERT INTO songs VALUES ('', 1, '', '2024-01-01', 'A', 'S', 's', " + std::to_string(mid) +
                                ", NULL);";
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        return ReadFile(path);
    }
    // Published beside the bundles but not one of them.
    void ServeFile(const std::string& name, std::string bytes) {
        Served served(std::move(bytes));
        served.inManifest = false;
        Serve(name, std::move(served));
    }

    MasterDataLoader& Loader() { return SceneObject::Create("MasterDataLoader").AddComponent<MasterDataLoader>(); }
    // The "dev" in the name is the phase handed to Initialize, or set as defaultPhase in the tests
    // that go through the whole start.
    fs::path LocalFile() const { return data / "master_data_dev.bytes"; }

    int boxesShown = 0;
};

TEST_F(MasterDataStartTest, BundlePathWaitsForTheManagerThenInstallsAndLoadsTheShippedCopy) {
    MasterDataLoader::useAssetbundle = true;
    const std::string database = SongsDatabase(7);
    Serve("masterdata", MakeBundle({{"master_data_dev.bytes", {}, database}}), Fault::None);
    // The old copy holds song 1 and the bundle's holds song 7, so finding 7 and not 1 shows which
    // file the table was read from.
    WriteFile(LocalFile(), SongsDatabase(1));

    MasterDataLoader& loader = Loader();
    loader.Initialize("dev");  // before the manager is ready: the loader waits for it
    // Thirty frames without a manager must neither finish the loader nor make it give up.
    for (int i = 0; i < 30; ++i) Engine::RunFrame();
    EXPECT_TRUE(loader.IsRunning());
    ReadyManager();
    ASSERT_TRUE(RunUntil([&loader] { return !loader.IsRunning(); }));

    EXPECT_TRUE(MasterDataLoader::IsLoaded);
    EXPECT_NE(MasterTableSongs::GetInfo(7), nullptr);
    EXPECT_EQ(MasterTableSongs::GetInfo(1), nullptr);
    // Equal digests mean the installed file is byte for byte the one packed in the bundle.
    EXPECT_EQ(Md5::OfFile(LocalFile()).ValueOr(""), Md5::OfText(database));
    EXPECT_EQ(boxesShown, 0);
    EXPECT_FALSE(AssetbundleManager::OnFinished) << "the shared slots are left to the other users";
    EXPECT_FALSE(AssetbundleManager::OnFailedDownload);
}

TEST_F(MasterDataStartTest, BundlePathFailureShowsTheRestartBoxAndKeepsTheOldFile) {
    MasterDataLoader::useAssetbundle = true;
    const std::string old = SongsDatabase(1);
    WriteFile(LocalFile(), old);
    // Each fault gets a bundle, manager and loader of its own, while the old local file stays the
    // same one throughout: no round may change it.
    for (Fault fault : {Fault::Status404, Fault::Short, Fault::WrongBytes}) {
        SCOPED_TRACE(static_cast<int>(fault));
        Serve("masterdata", MakeBundle({{"master_data_dev.bytes", {}, SongsDatabase(7)}}), fault);
        boxesShown = 0;
        ReadyManager();
        MasterDataLoader& loader = Loader();
        loader.Initialize("dev");
        ASSERT_TRUE(RunUntil([&loader] { return !loader.IsRunning(); }));
        // Leaves time for the box's scene to be built, and for a second box, if one came, to be
        // counted.
        Engine::RunFrames(3);

        EXPECT_EQ(boxesShown, 1);
        EXPECT_EQ(MessageBoxPopup::message, CommonExtension::ToLocalizedText("DNS_FAILURE"));
        EXPECT_TRUE(MessageBoxPopup::onClickYes) << "nothing is loaded: the confirmation restarts";
        EXPECT_FALSE(MasterDataLoader::IsLoaded);
        EXPECT_EQ(Md5::OfFile(LocalFile()).ValueOr(""), Md5::OfText(old));
        // Both objects go before the next round, so the next fault is not met by a loader or
        // manager that has already run.
        SceneObject::Destroy(&loader.Object());
        SceneObject::Destroy(&AssetbundleManager::instance->Object());
        Engine::RunFrame();
    }
}

// The normal start: the initializer sits in the first scene, so once the bundle manager has been
// initialized (after the version check) the master data is brought in from the web, and a restart
// neither doubles the initializer nor fetches again.
TEST_F(MasterDataStartTest, BundleManagerInitializationInTheNormalStartLoadsTheTables) {
    const std::string database = SongsDatabase(42);
    PublishManifest();
    // One line per file: its name, a tab and the MD5 of its content. The digest is taken from the
    // same bytes served below, so the download matches.
    ServeFile("master_data_hash.txt", "master_data_dev.bytes\t" + Md5::OfText(database) + "\n");
    ServeFile("master_data_dev.bytes", database);
    // Bundles and master data are both pointed at the fixture's server, so Requests can count the
    // fetches of either. Each raw string ends just after a quote that belongs to the JSON, which
    // puts the address between quotes.
    WriteFile(root / "resources" / "AssetbundleSettings.json",
              R"({"settingsInfos": [{"TargetPlatform": 13, "DownloadUri": ")" + BundleUri() +
                  R"(", "ManifestName": "Linux"}], "masterDataDownloadUri": ")" + BundleUri() + R"("})");
    Resources::SetBuiltInFolder(root / "resources");
    Preferences::CloseInstance();
    WebRequestManager::defaultPhase = "dev";
    // The family server: its good version check names "dev" and lets the start initialize the
    // bundle manager.
    auto answers = ProtocolServer::GoodAnswers();
    answers[ProtocolMessages::VersionCheckReq].body = R"({"msgType":1102,"errCode":0,"phase":"dev"})";
    answers[ProtocolMessages::AccountReq].body = R"({"msgType":1206,"errCode":0,"account":{"currProf":"Mina","sysLang":10}})";
    ProtocolServer family(answers);
    const auto savedUrls = WebRequestManager::defaultUrls;
    WebRequestManager::defaultUrls = family.Urls();

    RegisterScenes({});
    // Comes after RegisterScenes, so the counting scene is the last one registered under this
    // name.
    SceneManager::Register(MessageBoxPopup::SceneName, [this](Scene&) { ++boxesShown; });
    SceneManager::LoadScene("AppManagerScene", LoadSceneMode::Single);
    const auto inIntro = [] {
        Scene* active = SceneManager::ActiveScene();
        // The instance is part of the condition because the test calls ReStartApplication through
        // it.
        return active && active->Name() == "IntroScene" && AppManager::_instance;
    };
    ASSERT_TRUE(RunUntil(inIntro));
    EXPECT_FALSE(MasterDataLoader::useAssetbundle);
    EXPECT_TRUE(AssetbundleManager::UseAssetbundle()) << "the initializer switched bundles on";

    // Reaching the intro does not mean the tables are in, so loading has a wait of its own.
    ASSERT_TRUE(RunUntil([] { return MasterDataLoader::IsLoaded; }));
    EXPECT_TRUE(AssetBundleManagerInitializer::IsInitialized());
    EXPECT_NE(MasterTableSongs::GetInfo(42), nullptr);
    EXPECT_EQ(Md5::OfFile(LocalFile()).ValueOr(""), Md5::OfText(database));
    EXPECT_EQ(boxesShown, 0);

    AppManager::_instance->ReStartApplication();
    // A frame has to pass before waiting again: right after the call the old intro may still be
    // active and would satisfy inIntro at once.
    Engine::RunFrame();
    ASSERT_TRUE(RunUntil(inIntro));
    Engine::RunFrames(5);
    EXPECT_EQ(FindObjectsOfType<AssetBundleManagerInitializer>().size(), 1u);
    EXPECT_EQ(FindObjectsOfType<MasterDataLoader>().size(), 1u);
    // The count covers the whole test, so 1 is the fetch of the first start and the restart added
    // none.
    EXPECT_EQ(Requests("GET", "master_data_hash.txt"), 1);
    EXPECT_EQ(Requests("GET", "master_data_dev.bytes"), 1);
    WebRequestManager::defaultPhase = BuildSettings::DefaultPhase;
    WebRequestManager::defaultUrls = savedUrls;
}


// A first start whose database could not be had ends in a box that restarts; the restart finds the
// bundle manager ready (it reports its initialization once a run) and must still try the master
// data again, or the intro would wait for good.
TEST_F(MasterDataStartTest, ARestartAfterAStartWithoutMasterDataTriesAgain) {
    const std::string database = SongsDatabase(42);
    PublishManifest();
    // The database itself arrives whole, but its digest differs from the one listed here, and that
    // alone must keep it from being loaded.
    ServeFile("master_data_hash.txt", "master_data_dev.bytes\t" + Md5::OfText("not this one") + "\n");
    ServeFile("master_data_dev.bytes", database);
    WriteFile(root / "resources" / "AssetbundleSettings.json",
              R"({"settingsInfos": [{"TargetPlatform": 13, "DownloadUri": ")" + BundleUri() +
                  R"(", "ManifestName": "Linux"}], "masterDataDownloadUri": ")" + BundleUri() + R"("})");
    Resources::SetBuiltInFolder(root / "resources");
    Preferences::CloseInstance();
    WebRequestManager::defaultPhase = "dev";
    auto answers = ProtocolServer::GoodAnswers();
    answers[ProtocolMessages::VersionCheckReq].body = R"({"msgType":1102,"errCode":0,"phase":"dev"})";
    ProtocolServer family(answers);
    const auto savedUrls = WebRequestManager::defaultUrls;
    WebRequestManager::defaultUrls = family.Urls();

    RegisterScenes({});
    SceneManager::Register(MessageBoxPopup::SceneName, [this](Scene&) { ++boxesShown; });
    SceneManager::LoadScene("AppManagerScene", LoadSceneMode::Single);
    ASSERT_TRUE(RunUntil([this] { return boxesShown > 0; }));
    // The box can appear while the loader is still running, so its end is awaited too. The size is
    // checked first, which makes the index valid.
    ASSERT_TRUE(RunUntil([] { return FindObjectsOfType<MasterDataLoader>().size() == 1 &&
                                     !FindObjectsOfType<MasterDataLoader>()[0]->IsRunning(); }));
    EXPECT_FALSE(MasterDataLoader::IsLoaded);
    ASSERT_TRUE(MessageBoxPopup::onClickYes) << "the box restarts";

    // Only the listed digest changes, and it must be in place before the click. The database
    // served is the same, so loading it now shows that the restart read the list again.
    ServeFile("master_data_hash.txt", "master_data_dev.bytes\t" + Md5::OfText(database) + "\n");
    MessageBoxPopup::onClickYes();
    ASSERT_TRUE(RunUntil([] { return MasterDataLoader::IsLoaded; }));
    EXPECT_NE(MasterTableSongs::GetInfo(42), nullptr);
    // One fetch by the failed start and one by the restart.
    EXPECT_EQ(Requests("GET", "master_data_hash.txt"), 2);
    EXPECT_EQ(Requests("GET", "Linux"), 1) << "the bundle manager is not initialized twice";
    WebRequestManager::defaultPhase = BuildSettings::DefaultPhase;
    WebRequestManager::defaultUrls = savedUrls;
}

}  // namespace
