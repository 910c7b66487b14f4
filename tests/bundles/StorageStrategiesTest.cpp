/*
 * Checks how bundles are stored, found, replaced and deleted under three strategies: the storage
 * folder, the engine cache and a local folder read in place. The bundle tests set up content and a
 * manifest, initialize the manager and wait with RunUntil, then compare the manager's answers with
 * the files on disk and the requests the server counted. The strategy follows from useCacheStorage
 * and from the kind of address, both fixed before Initialize. The last two tests download nothing:
 * one picks an external folder through a fake Android bridge, the other parses settings text.
 */
#include "BundleFixture.h"

#include "bundles/AndroidDirectoryGetter.h"
#include "bundles/CacheAssetbundleInfo.h"
#include "bundles/LocalStorageAssetbundleInfo.h"
#include "bundles/StorageAssetbundleInfo.h"
#include "engine/assets/ResourceFolder.h"
#include "engine/platform/AndroidBridge.h"

class StorageStrategiesTest : public BundleFixture {};

namespace {
// A version's name ends in its hash, so the order of two names cannot be written down beforehand:
// "song_" followed by a hash may sort before or after "song_b_" followed by another, depending on
// the hash's first character.
std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}
}  // namespace

TEST_F(StorageStrategiesTest, ANewVersionReplacesTheOldOneAndAStoredOneNeedsNoRequest) {
    Serve("song", SongBundle("song"));
    Serve("song_b", SongBundle("song_b"));
    AssetbundleManager& manager = ReadyManager();
    // This path is fixed here with the first version's hash; VersionFile gives another name once
    // new content is served.
    const auto file = AssetData() / VersionFile("song");
    AssetbundleManager::StartDownloadAssetbundle("song", false);
    AssetbundleManager::StartDownloadAssetbundle("song_b", false);  // refused: a list is running
    ASSERT_TRUE(RunUntil([] { return AssetbundleManager::IsDone(); }));
    // The same request as the refused one, accepted now that the first list is done.
    AssetbundleManager::StartDownloadAssetbundle("song_b", false);
    ASSERT_TRUE(RunUntil([] { return AssetbundleManager::IsDone(); }));
    EXPECT_TRUE(ReadFile(file) == SongBundle("song"));  // the bytes exactly as served
    // Taken before the new content is served, since VersionFile follows what the server holds at
    // the time of the call.
    const std::string oldName = VersionFile("song");
    EXPECT_EQ(FilesIn(AssetData()), Sorted({oldName, VersionFile("song_b")}));

    // Stored: opened from the file, no request, no size learned.
    AssetbundleManager::UnloadAssetbundle("song");
    // Unloading left the file on disk, so this start opens it again. The GET count stays at 1,
    // from the first download.
    AssetbundleManager::StartDownloadAssetbundle("song", false);
    ASSERT_TRUE(RunUntil([] { return AssetbundleManager::IsDone(); }));
    EXPECT_TRUE(AssetbundleManager::IsLoadedBundle("song"));
    EXPECT_EQ(Requests("GET", "song"), 1);
    EXPECT_EQ(AssetbundleManager::AssetbundleSize(), 0);

    // A new manifest hash: the old file goes before the download, the new one arrives after it;
    // "song_b", whose name begins with "song", is untouched.
    Serve("song", SongBundle("song", 100 << 10));
    // The larger payload gives "song" another hash, and the manager can learn of it only from a
    // newly published manifest.
    PublishManifest();
    const auto settings = Settings(BundleUri());
    AssetbundleManager::Initialize(&settings);
    // The manager was already ready with the earlier manifest, so the wait is for the new hash and
    // not for IsReady.
    ASSERT_TRUE(RunUntil([this] { return AssetbundleManager::Manifest()->GetAssetBundleHash("song") == HashOf("song"); }));
    // Being cached means the version the current manifest lists, so a file of the old hash does
    // not count.
    EXPECT_FALSE(AssetbundleManager::IsCached("song"));
    AssetbundleManager::StartDownloadAssetbundle("song", false);
    ASSERT_TRUE(RunUntil([] { return AssetbundleManager::IsDone(); }));
    EXPECT_TRUE(AssetbundleManager::IsLoadedBundle("song"));
    // Comparing the whole folder shows both that the old version is gone and that "song_b" is
    // still there.
    EXPECT_EQ(FilesIn(AssetData()), Sorted({VersionFile("song"), VersionFile("song_b")}));
    EXPECT_NE(VersionFile("song"), oldName);

    // Creating the strategy over an existing folder changes nothing; clearing empties it.
    StorageAssetbundleInfo again(&manager);
    EXPECT_EQ(FilesIn(AssetData()).size(), 2u);
    AssetbundleManager::ClearCache();
    // Clearing removes the files but keeps the folder itself.
    EXPECT_TRUE(fs::is_directory(AssetData()));
    EXPECT_TRUE(FilesIn(AssetData()).empty());
}

// A bundle is one bundle whatever the case it is asked for in: stored once, fetched once, and an
// older version kept under another case goes when a new one arrives.
TEST_F(StorageStrategiesTest, OneBundleAskedForInAnyCaseIsStoredOnce) {
    Serve("masterdata", MakeBundle({{"master_data_dev.bytes", {}, "rows"}}));
    ReadyManager();
    // Shaped like a stored version, with a mixed-case name and the hash of other content, so it
    // matches "masterdata" only when case is ignored.
    const std::string older = "MasterData_" + Xxh3::Hex("an older version");
    WriteFile(AssetData() / older, "an older version");
    // The first pass downloads the bundle and drops the older file. The two later passes unload it
    // and open the stored copy, so the GET count must still be 1 after the third.
    for (const char* asked : {"MasterData", "masterdata", "MASTERDATA"}) {
        SCOPED_TRACE(asked);
        AssetbundleManager::UnloadAssetbundle("masterdata");
        AssetbundleManager::StartDownloadAssetbundle(asked, false);
        ASSERT_TRUE(RunUntil([] { return AssetbundleManager::IsDone(); }));
        EXPECT_TRUE(AssetbundleManager::IsLoadedBundle("masterdata"));
        EXPECT_TRUE(AssetbundleManager::IsCached(asked));
        EXPECT_EQ(Requests("GET", "masterdata"), 1);
        EXPECT_EQ(FilesIn(AssetData()), std::vector<std::string>{VersionFile("masterdata")});
    }
    // Clearing takes yet another case than the lower-case name of the file.
    EXPECT_TRUE(AssetbundleManager::ClearCachedVersion("MASTERDATA"));
    EXPECT_TRUE(FilesIn(AssetData()).empty());
}

TEST_F(StorageStrategiesTest, TheLocalStrategyOpensBundlesInPlace) {
    const fs::path folder = root / "card" / "bundles";
    WriteFile(folder / "song", SongBundle("song"));
    // The same bytes are served so that HashOf knows "song" when the manifest is built below. The
    // request counts at the end then show that the folder was read and not the server.
    Serve("song", ReadFile(folder / "song"));
    // The manifest lists the true hash of these bytes, so the download fails because they do not
    // open as a bundle, not because of a mismatch.
    const std::string broken = "a bundle copied by hand that is not a zip";
    WriteFile(folder / "broken", broken);
    WriteFile(folder / "masterdata", MakeBundle({{"master_data_dev.bytes", {}, "rows"}}));  // published lower-case
    // The manifest bundle beside the bundles, as the server would publish it.
    WriteFile(folder / ManifestName, [&] {
        BundleManifest manifest;
        // "song" is the one bundle here that is also served; the hashes of the other two are
        // computed from their bytes.
        manifest.Add("song", HashOf("song"), {});
        manifest.Add("broken", Xxh3::Hex(broken), {});
        manifest.Add("masterdata", Xxh3::Hex(ReadFile(folder / "masterdata")), {});
        return MakeBundle({{"AssetBundleManifest.json", {}, manifest.ToJson()}});
    }());
    CreateManager();
    // The file address is what selects the local strategy; the cast below confirms it.
    const auto settings = Settings("file://" + folder.string());
    AssetbundleManager::Initialize(&settings);
    ASSERT_TRUE(RunUntil([] { return AssetbundleManager::IsReady(); })) << AssetbundleManager::ErrorMessage();
    ASSERT_NE(dynamic_cast<LocalStorageAssetbundleInfo*>(AssetbundleManager::instance->assetbundleInfo.get()), nullptr);
    // Starts at -1 so that the real answer, 0, can be told from no answer yet.
    std::int64_t size = -1;
    AssetbundleManager::CheckAssetbundleSize("song", [&size](std::int64_t s) { size = s; });
    EXPECT_EQ(size, -1);  // one frame later
    // Nothing has to be downloaded for a bundle opened in place, so the size is 0 although the
    // file is not empty.
    ASSERT_TRUE(RunUntil([&size] { return size == 0; }));
    EXPECT_TRUE(AssetbundleManager::IsCached("song"));
    AssetbundleManager::StartDownloadAssetbundle("song", false);
    ASSERT_TRUE(RunUntil([] { return AssetbundleManager::IsDone(); }));
    EXPECT_TRUE(AssetbundleManager::IsLoadedBundle("song"));
    // Asked for in another case than the file's, on a file system that tells case apart.
    EXPECT_TRUE(AssetbundleManager::IsCached("MasterData"));
    AssetbundleManager::StartDownloadAssetbundle("MasterData", false);
    ASSERT_TRUE(RunUntil([] { return AssetbundleManager::IsDone(); }));
    EXPECT_TRUE(AssetbundleManager::IsLoadedBundle("MasterData")) << AssetbundleManager::ErrorMessage();
    int failed = 0;
    AssetbundleManager::OnFailedDownload = [&failed] { ++failed; };
    // A name that neither the manifest nor the folder holds. It must end the list with one
    // failure, and the error names the full path that was tried.
    AssetbundleManager::StartDownloadAssetbundle("missing", false);
    ASSERT_TRUE(RunUntil([] { return AssetbundleManager::IsDone(); }));
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(AssetbundleManager::ErrorMessage(), "not found bundleFile : [" + (folder / "missing").string() + "]");
    // The folder is a person's, not ours: nothing in it is ever deleted, not even after a failed
    // queue download, which clears the stored version of the file that failed.
    AssetDownloader::DownloadOrEnqueue("broken");
    // Waits for the box as well as the idle queue, because an idle queue alone could mean that the
    // download had not begun.
    ASSERT_TRUE(RunUntil([this] { return !boxes.empty() && QueueIdle(); }));
    EXPECT_TRUE(ReadFile(folder / "broken") == broken);
    // False means that nothing was cleared; the file checks after ClearCache show the same for the
    // whole folder.
    EXPECT_FALSE(AssetbundleManager::ClearCachedVersion("song"));
    AssetbundleManager::ClearCache();
    EXPECT_TRUE(fs::exists(folder / "song"));
    // HEAD is counted too, so not even the size query may have gone to the server.
    EXPECT_EQ(Requests("GET", "song") + Requests("HEAD", "song"), 0);
}

TEST_F(StorageStrategiesTest, TheEngineCacheFindsABundleAskedForInMixedCase) {
    Serve("masterdata", MakeBundle({{"master_data_dev.bytes", {}, "rows"}}));
    PublishManifest();
    AssetbundleManager& manager = CreateManager();
    // Has to be set between creating the manager and Initialize, which is why the steps are
    // written out here.
    manager.useCacheStorage = true;
    const auto settings = Settings(BundleUri());
    AssetbundleManager::Initialize(&settings);
    ASSERT_TRUE(RunUntil([] { return AssetbundleManager::IsReady(); }));
    AssetbundleManager::StartDownloadAssetbundle("MasterData", false);
    ASSERT_TRUE(RunUntil([] { return AssetbundleManager::IsDone(); }));
    EXPECT_TRUE(AssetbundleManager::IsLoadedBundle("masterdata"));
    EXPECT_TRUE(AssetbundleManager::IsCached("MasterData"));
    // Asked for many at once, the store answers each as IsCached would: a name the manifest does
    // not list, an unsafe one, and a folder where a version's file would be are not stored.
    const auto* cache = dynamic_cast<const CacheAssetbundleInfo*>(manager.assetbundleInfo.get());
    ASSERT_NE(cache, nullptr);
    // Answers come back in the order of the names, one for each: "song" is not published in this
    // test, "../masterdata" has a path separator, and the other two are the same stored bundle in
    // different case. That gives false, true, false, true.
    const std::vector<std::string> names{"song", "MasterData", "../masterdata", "masterdata"};
    EXPECT_EQ(AssetbundleManager::AreCached(names), (std::vector<bool>{false, true, false, true}));
    EXPECT_TRUE(AssetbundleManager::ClearCachedVersion("MasterData"));
    EXPECT_FALSE(AssetbundleManager::IsCached("MasterData"));
    // After the clearing all four names are missing, including both spellings of the one stored
    // before.
    EXPECT_EQ(AssetbundleManager::AreCached(names), std::vector<bool>(4, false));
    // Puts a folder exactly where the version's file would be, at the path made from the bundle's
    // address and hash. A check that the path merely exists would call it stored.
    fs::create_directories(cache->Cache().PathOf(AssetbundleManager::AssetBundleUri() + "/masterdata", HashOf("masterdata")).Value());
    EXPECT_FALSE(AssetbundleManager::IsCached("MasterData"));
    EXPECT_EQ(AssetbundleManager::AreCached(names), std::vector<bool>(4, false));
    EXPECT_FALSE(fs::exists(AssetData()));  // the storage strategy's folder is not made
}

// The storage page's query and deletion over both downloading strategies: the size is the stored
// file's, deleting one song unloads it and removes its file alone, and a bundle the running list
// is fetching is refused and arrives whole.
TEST_F(StorageStrategiesTest, StoredSizesAndDeletingOneSongLeaveTheOtherFilesAlone) {
    // Both passes expect the same results; only the folder and the strategy differ.
    for (const bool engineCache : {false, true}) {
        SCOPED_TRACE(engineCache ? "engine cache" : "storage folder");
        // The previous pass's engine goes before its files are removed, so that no open bundle
        // still holds one.
        Engine::Reset();
        fs::remove_all(data);
        // The second pass stores the same content again, so what the first pass verified must not
        // count for it.
        StoredBundleOpening::ForgetVerified();
        Serve("song_a", SongBundle("song_a", 100 << 10));
        Serve("song_b", SongBundle("song_b", 30 << 10));
        Served held(SongBundle("song_c", 20 << 10));
        // The server holds this answer back until released is set, which keeps "song_c"
        // downloading for as long as the refusal test needs.
        held.hold = true;
        Serve("song_c", held);
        PublishManifest();
        AssetbundleManager& manager = CreateManager();
        manager.useCacheStorage = engineCache;
        const auto settings = Settings(BundleUri());
        AssetbundleManager::Initialize(&settings);
        ASSERT_TRUE(RunUntil([] { return AssetbundleManager::IsReady(); }));
        // One at a time, since a start is refused while a list is running.
        for (const char* name : {"song_a", "song_b"}) {
            AssetbundleManager::StartDownloadAssetbundle(name, false);
            ASSERT_TRUE(RunUntil([] { return AssetbundleManager::IsDone(); }));
        }
        // The rest of the pass looks into this folder alone, so it needs no further distinction
        // between the strategies.
        const fs::path folder = engineCache ? data / "BundleCache" : AssetData();
        const std::vector<std::string> before = FilesIn(folder);
        // The sizes and the count after the deletion rest on exactly two files being here.
        ASSERT_EQ(before.size(), 2u);
        std::int64_t onDisk = 0;
        for (const std::string& file : before) onDisk += static_cast<std::int64_t>(fs::file_size(folder / file));
        EXPECT_EQ(AssetbundleManager::StoredSize("song_a"), static_cast<std::int64_t>(SongBundle("song_a", 100 << 10).size()));
        // The two stored sizes must add up to all the bytes in the folder, and "Song_B" shows that
        // the query ignores case.
        EXPECT_EQ(*AssetbundleManager::StoredSize("Song_B") + *AssetbundleManager::StoredSize("song_a"), onDisk);
        EXPECT_EQ(AssetbundleManager::StoredSize("song_c"), std::nullopt) << "not stored";
        EXPECT_EQ(AssetbundleManager::StoredSize("../song_a"), std::nullopt) << "an unsafe name";

        // One call both unloads the bundle and removes its file; the checks below look at each
        // effect on its own.
        const Status deleted = AssetbundleManager::DeleteStored("song_a");
        ASSERT_TRUE(deleted) << deleted.Error();
        EXPECT_FALSE(AssetbundleManager::IsLoadedBundle("song_a"));
        EXPECT_FALSE(AssetbundleManager::IsCached("song_a"));
        EXPECT_EQ(FilesIn(folder).size(), 1u) << "the other song's file stays";
        EXPECT_TRUE(AssetbundleManager::IsLoadedBundle("song_b"));
        EXPECT_TRUE(fs::exists(AssetbundleManager::ManifestFolder() / ManifestName)) << "the manifest stays";
        // Deleting what is not stored counts as success, so a caller need not ask first.
        EXPECT_TRUE(AssetbundleManager::DeleteStored("song_a")) << "deleting again finds nothing to do";

        AssetbundleManager::StartDownloadAssetbundle("song_c", false);
        // Waits until the list has really reached "song_c"; a deletion before that would not test
        // the refusal.
        ASSERT_TRUE(RunUntil([] { return AssetbundleManager::DownloadBundleName() == "song_c"; }));
        const Status refused = AssetbundleManager::DeleteStored("song_c");
        EXPECT_FALSE(refused);
        EXPECT_NE(refused.Error().find("being downloaded"), std::string::npos) << refused.Error();
        // Lets the held answer go. The bundle must then load and be stored with its full size, so
        // the refused deletion did not disturb the download.
        released = true;
        ASSERT_TRUE(RunUntil([] { return AssetbundleManager::IsDone(); }));
        // Set back so that the next pass's "song_c" is held again.
        released = false;
        EXPECT_TRUE(AssetbundleManager::IsLoadedBundle("song_c")) << AssetbundleManager::ErrorMessage();
        EXPECT_EQ(AssetbundleManager::StoredSize("song_c"), static_cast<std::int64_t>(SongBundle("song_c", 20 << 10).size()));
    }
}

namespace {
// Stands in for the device: it reports the folders of the case at hand and looks up their two
// flags by path.
class FakeBridge : public AndroidBridge {
public:
    struct Dir {
        std::string path;
        bool removable, emulated;
    };
    // The test replaces this list for each case while the same bridge stays current.
    std::vector<Dir> dirs;
    std::vector<std::string> GetExternalFilesDirs() override {
        std::vector<std::string> paths;
        for (const auto& dir : dirs) paths.push_back(dir.path);
        return paths;
    }
    bool IsExternalStorageRemovable(const std::string& path) override { return Find(path).removable; }
    bool IsExternalStorageEmulated(const std::string& path) override { return Find(path).emulated; }
    Result<std::string> CallStatic(std::string_view, std::string_view, std::span<const std::string>) override {
        return std::string();
    }

private:
    // The path must be one of those in dirs, as GetExternalFilesDirs returns them; there is no
    // answer for another path.
    const Dir& Find(const std::string& path) const {
        return *std::find_if(dirs.begin(), dirs.end(), [&path](const Dir& dir) { return dir.path == path; });
    }
};
}  // namespace

TEST_F(StorageStrategiesTest, ExternalFilesDirPrefersARemovableCard) {
    // Asked before a bridge is set, so this is the desktop's answer, the data folder.
    EXPECT_EQ(AndroidDirectoryGetter::GetAndroidExternalFilesDir().Value(), data.string());  // the desktop
    struct Case {
        std::vector<FakeBridge::Dir> dirs;
        std::string expected;  // empty: a failure
    };
    // A card that is removable and not emulated wins, and of several the last: "/r2" beats "/r1"
    // and also the emulated "/e" listed after it. Without such a card the last emulated folder is
    // taken, "/e2" or the one that is both removable and emulated. A folder that is neither, or an
    // empty list, gives a failure.
    const std::vector<Case> cases = {
        {{{"/storage/emulated/0/Android/data/x/files", false, true}, {"/storage/AB-01/Android/data/x/files", true, false}},
         "/storage/AB-01/Android/data/x/files"},
        {{{"/e1", false, true}, {"/e2", false, true}}, "/e2"},
        {{{"/r1", true, false}, {"/r2", true, false}, {"/e", false, true}}, "/r2"},
        {{{"/removable-but-emulated", true, true}}, "/removable-but-emulated"},
        {{{"/neither", false, false}}, ""},
        {{}, ""},
    };
    FakeBridge bridge;
    // The bridge is a local object, so the pointer is set back to null before the test returns.
    AndroidBridge::SetCurrent(&bridge);
    for (const Case& c : cases) {
        bridge.dirs = c.dirs;
        auto dir = AndroidDirectoryGetter::GetAndroidExternalFilesDir();
        SCOPED_TRACE(c.expected);
        if (c.expected.empty())
            EXPECT_FALSE(dir.IsOk());
        else
            EXPECT_EQ(dir.Value(), c.expected);
    }
    AndroidBridge::SetCurrent(nullptr);
}

TEST_F(StorageStrategiesTest, SettingsFileParsesOrNamesItsFault) {
    // Reads the settings file from the source tree, so this part fails when the file in resources
    // is broken or lacks one of the platforms below.
    ResourceFolder builtIn(fs::path(SONGS_SOURCE_DIR) / "resources");
    auto text = builtIn.LoadTextAsset("AssetbundleSettings");
    ASSERT_TRUE(text.IsOk()) << text.Error();
    auto shipped = AssetbundleSettings::Parse(text.Value().Text());
    ASSERT_TRUE(shipped.IsOk()) << shipped.Error();
    for (RuntimePlatform platform : {RuntimePlatform::LinuxPlayer, RuntimePlatform::Android, RuntimePlatform::IPhonePlayer})
        EXPECT_NE(shipped.Value().GetSettingsInfo(platform), nullptr);
    EXPECT_FALSE(shipped.Value().MasterDataDownloadUri().empty());
    auto again = AssetbundleSettings::Parse(shipped.Value().ToJson());
    ASSERT_TRUE(again.IsOk());
    // Compares one written form with another, not with the file's own text, whose spacing and
    // order may differ.
    EXPECT_EQ(again.Value().ToJson(), shipped.Value().ToJson());

    // An entry with no fields is accepted and takes Android as its platform.
    auto defaults = AssetbundleSettings::Parse(R"({"settingsInfos": [{}]})");
    ASSERT_TRUE(defaults.IsOk());
    EXPECT_EQ(defaults.Value().settingsInfos.at(0).TargetPlatform, RuntimePlatform::Android);
    struct Bad {
        const char* json;
        const char* errorPart;
    };
    // Each text has one fault, and the error must name it. Text in quotes, a fraction and a
    // boolean are all refused as platform codes, so nothing is converted. The negative code is 13
    // - 4294967296, which would also become 13 when cut to 32 bits; the error must show the number
    // in full.
    for (const Bad& bad : std::vector<Bad>{{"[]", "not a JSON object"},
                                           {"{", "not a JSON object"},
                                           {R"({"settingsInfos": {}})", "not a list"},
                                           {R"({"settingsInfos": [{"TargetPlatform": 99}]})", "unknown TargetPlatform"},
                                           {R"({"settingsInfos": [{"TargetPlatform": "11"}]})", "whole number"},
                                           {R"({"settingsInfos": [{"TargetPlatform": 13.5}]})", "whole number"},
                                           {R"({"settingsInfos": [{"TargetPlatform": true}]})", "whole number"},
                                           // 13 once cut to 32 bits: refused, not read as LinuxPlayer.
                                           {R"({"settingsInfos": [{"TargetPlatform": 4294967309}]})",
                                            "unknown TargetPlatform code 4294967309"},
                                           {R"({"settingsInfos": [{"TargetPlatform": -4294967283}]})",
                                            "unknown TargetPlatform code -4294967283"},
                                           {R"({"settingsInfos": [{"DownloadUri": 5}]})", "DownloadUri"},
                                           {R"({"masterDataDownloadUri": []})", "masterDataDownloadUri"}}) {
        auto parsed = AssetbundleSettings::Parse(bad.json);
        ASSERT_FALSE(parsed.IsOk()) << bad.json;
        EXPECT_NE(parsed.Error().find(bad.errorPart), std::string::npos) << parsed.Error();
    }
}
