#include "BundleFixture.h"

#include "bundles/CacheAssetbundleInfo.h"
#include "common/CommonExtension.h"
#include "support/SmallDisk.h"

class DownloadFaultsTest : public BundleFixture {
protected:
    // The queue's outcome of a failed download of `victim`, queued behind a held download
    // ("gate<n>", so the order is certain) and ahead of `waiting`.
    // `partial`: the failure was transient, so the download was retried and its bytes are kept
    // for the next request.
    void ExpectFailure(const std::string& victim, const std::string& waiting, const char* key,
                       const std::string& errorPart, bool partial = false) {
        SCOPED_TRACE(victim);
        boxes.clear();
        boxActions.clear();
        restarts = 0;
        const std::string gate = "gate" + std::to_string(gates++);
        Served held(SongBundle(gate));
        held.hold = true;
        Serve(gate, held);
        PublishManifest();
        const auto settings = Settings(BundleUri());
        AssetbundleManager::Initialize(&settings);  // the new manifest; loaded bundles are forgotten
        ASSERT_TRUE(RunUntil([&gate] { return AssetbundleManager::IsReady() && AssetbundleManager::Manifest()->Contains(gate); }));
        released = false;
        ASSERT_TRUE(RequestInOrder({gate, victim, waiting}));
        EXPECT_EQ(AssetDownloader::QueueList(), (std::vector<std::string>{gate, victim, waiting}));
        released = true;
        ASSERT_TRUE(RunUntil([this] { return !boxes.empty(); }));
        ASSERT_TRUE(RunUntil(QueueIdle));
        EXPECT_EQ(boxes, std::vector<std::string>{CommonExtension::ToLocalizedText(key)});
        ASSERT_TRUE(boxActions[0]);
        boxActions[0]();
        EXPECT_EQ(restarts, 1);
        EXPECT_EQ(AssetDownloader::CurrentlyDownloadingFileName(), "");
        EXPECT_TRUE(AssetbundleManager::IsLoadedBundle(gate));
        EXPECT_FALSE(AssetbundleManager::IsLoadedBundle(victim));
        EXPECT_FALSE(AssetbundleManager::IsLoadedBundle(waiting));
        EXPECT_EQ(Requests("GET", waiting), 0);
        EXPECT_NE(AssetbundleManager::ErrorMessage().find(errorPart), std::string::npos)
            << AssetbundleManager::ErrorMessage();
        // Nothing half-written carries a version name; the earlier bundles untouched.
        kept.push_back(VersionFile(gate));
        std::sort(kept.begin(), kept.end());
        std::vector<std::string> files = FilesIn(AssetData());
        const std::string partialPrefix = VersionFile(victim) + ".tmp-";
        const auto partials = std::count_if(files.begin(), files.end(),
                                            [&](const std::string& file) { return file.starts_with(partialPrefix); });
        std::erase_if(files, [](const std::string& file) { return file.find(".tmp-") != std::string::npos; });
        EXPECT_EQ(files, kept);
        EXPECT_EQ(partials, partial ? 1 : 0);
        EXPECT_TRUE(ReadFile(AssetData() / VersionFile("early")) == earlyBytes);
    }

    // An earlier bundle, downloaded and stored before the faults.
    void StoreEarlyBundle() {
        AssetDownloader::DownloadOrEnqueue("early");
        ASSERT_TRUE(LoadedAndIdle("early"));
        earlyBytes = ReadFile(AssetData() / VersionFile("early"));
        kept = {VersionFile("early")};
    }

    int gates = 0;
    std::vector<std::string> kept;
    std::string earlyBytes;
};

// Transient failures are tried three more times (1 s, 2 s, 4 s later) and keep their bytes;
// the others fail at once and keep nothing.
TEST_F(DownloadFaultsTest, EveryFailedDownloadLeavesOnlyTheEarlierBundles) {
    struct Case {
        Fault fault;
        std::string errorPart;
        std::string bytes;  // empty: a real bundle
        int gets;           // requests of the victim (at least, when transient: an answer that
                            // cannot be appended to the kept bytes is asked for again whole)
        bool partial;       // its bytes are kept for the next request
    };
    const std::vector<Case> cases = {
        {Fault::Gone, "GET", "", 4, true},
        {Fault::Short, "transfer closed", "", 4, true},
        {Fault::Stall, "stalled", "", 4, true},
        {Fault::Status404, "404", "", 1, false},
        {Fault::Status500, "500", "", 4, false},
        {Fault::BadLength, "Content-Length", "", 1, false},
        {Fault::WrongBytes, "hash mismatch", "", 1, false},
        {Fault::None, "not readable", "these bytes are not a zip archive", 1, false},
    };
    Serve("early", SongBundle("early"));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string victim = "victim" + std::to_string(i);
        Serve(victim, Served(cases[i].bytes.empty() ? SongBundle(victim, 1 << 20) : cases[i].bytes, cases[i].fault));
        Serve("waiting" + std::to_string(i), SongBundle("waiting"));
    }
    ReadyManager();
    StoreEarlyBundle();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string victim = "victim" + std::to_string(i);
        ExpectFailure(victim, "waiting" + std::to_string(i), "DNS_FAILURE", cases[i].errorPart, cases[i].partial);
        if (cases[i].gets > 1) {
            EXPECT_GE(Requests("GET", victim), cases[i].gets) << victim;
        } else {
            EXPECT_EQ(Requests("GET", victim), 1) << victim;
        }
    }
}

// A download cut off keeps its bytes; the next request for the bundle asks only for the rest, and
// the stored file is the whole, verified bundle. Temporary files of other versions are removed.
TEST_F(DownloadFaultsTest, AnInterruptedDownloadIsResumedByTheNextRequest) {
    Serve("early", SongBundle("early"));
    const std::string song = SongBundle("song", 2 << 20);
    Serve("song", song, Fault::Short);
    ReadyManager();
    StoreEarlyBundle();
    const std::string stale = "song_" + std::string(32, 'a') + ".tmp-Stale1";
    WriteFile(AssetData() / stale, "bytes of an older version");
    ExpectFailure("song", "other", "DNS_FAILURE", "transfer closed", true);
    EXPECT_FALSE(fs::exists(AssetData() / stale));

    Serve("song", song, Fault::None);
    boxes.clear();
    AssetDownloader::DownloadOrEnqueue("song");
    ASSERT_TRUE(LoadedAndIdle("song"));
    EXPECT_EQ(LastRange("song"), "bytes=" + std::to_string(song.size() / 2) + "-");
    EXPECT_EQ(ReadFile(AssetData() / VersionFile("song")), song);
    kept.push_back(VersionFile("song"));
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(FilesIn(AssetData()), kept);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(DownloadFaultsTest, AnInterruptedDownloadAskedForInMixedCaseKeepsItsBytesForTheNextRequest) {
    const std::string song = SongBundle("song", 2 << 20);
    Serve("song", song, Fault::Short);
    ReadyManager();
    AssetDownloader::DownloadOrEnqueue("Song");
    ASSERT_TRUE(RunUntil([this] { return !boxes.empty() && QueueIdle(); }));
    const auto files = FilesIn(AssetData());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(files[0].starts_with(VersionFile("song") + ".tmp-")) << files[0];

    Serve("song", song, Fault::None);
    AssetDownloader::DownloadOrEnqueue("Song");
    ASSERT_TRUE(LoadedAndIdle("Song"));
    EXPECT_EQ(LastRange("song"), "bytes=" + std::to_string(song.size() / 2) + "-");
    EXPECT_EQ(FilesIn(AssetData()), std::vector<std::string>{VersionFile("song")});
}

TEST_F(DownloadFaultsTest, AResponseWithoutLengthStillDownloadsAndAnnouncesNoSize) {
    Serve("song", SongBundle("song"), Fault::NoLength);
    ReadyManager();
    AssetDownloader::DownloadOrEnqueue("song");
    ASSERT_TRUE(LoadedAndIdle("song"));
    EXPECT_EQ(AssetbundleManager::AssetbundleSize(), 0);
    EXPECT_EQ(FilesIn(AssetData()), std::vector<std::string>{VersionFile("song")});
}

TEST_F(DownloadFaultsTest, UnsafeNamesTouchNoFileOutsideTheFolder) {
    Serve("early", SongBundle("early"));
    Serve("../x", SongBundle("x"));
    ReadyManager();
    StoreEarlyBundle();
    ExpectFailure("../x", "other", "DNS_FAILURE", "path separator");
    EXPECT_FALSE(fs::exists(data / "x"));
    EXPECT_FALSE(fs::exists(root / "x"));
    EXPECT_EQ(Requests("GET", "../x"), 0);

    // The whole manifest as one list stops at the unsafe name with a clear error.
    int failed = 0;
    AssetbundleManager::OnFailedDownload = [&failed] { ++failed; };
    AssetbundleManager::StartDownloadAllAssetbundle();
    ASSERT_TRUE(RunUntil([] { return AssetbundleManager::IsDone(); }));
    EXPECT_EQ(failed, 1);
    EXPECT_NE(AssetbundleManager::ErrorMessage().find("bundle name \"../x\" refused"), std::string::npos)
        << AssetbundleManager::ErrorMessage();
    EXPECT_FALSE(AssetbundleManager::IsCached("../x"));
    EXPECT_FALSE(AssetbundleManager::ClearCachedVersion("../x"));
    EXPECT_EQ(FilesIn(AssetData()), kept);
}

// Downloads are renamed into place without a flush, so a power cut can leave a stored version torn
// (zeros or a missing end) under its final name, and a tear inside a video still opens as a bundle.
// The first opening in a run checks the file against the manifest's hash; a torn copy is deleted
// and fetched again within the same request.
TEST_F(DownloadFaultsTest, ATornStoredVersionIsFetchedAgain) {
    const std::string song = SongBundle("song", 1 << 20);
    Serve("song", song);
    ReadyManager();
    struct Tear {
        const char* what;
        std::function<void(std::string&)> tear;
    };
    const std::vector<Tear> tears = {
        {"zeros inside the video", [](std::string& bytes) { std::fill_n(bytes.begin() + bytes.size() / 2, 4096, '\0'); }},
        {"the end missing", [](std::string& bytes) { bytes.resize(bytes.size() / 2); }},
        {"nothing but zeros", [](std::string& bytes) { bytes.assign(bytes.size(), '\0'); }},
    };
    for (bool engineCache : {false, true}) {
        AssetbundleManager::instance->useCacheStorage = engineCache;
        const auto settings = Settings(BundleUri());
        AssetbundleManager::Initialize(&settings);
        ASSERT_TRUE(RunUntil([] { return AssetbundleManager::IsReady(); }));
        AssetDownloader::DownloadOrEnqueue("song");
        ASSERT_TRUE(LoadedAndIdle("song"));
        const fs::path stored =
            engineCache ? dynamic_cast<CacheAssetbundleInfo&>(*AssetbundleManager::instance->assetbundleInfo)
                              .Cache()
                              .PathOf(BundleUri() + "/song", HashOf("song"))
                              .Value()
                        : AssetData() / VersionFile("song");
        for (const Tear& tear : tears) {
            SCOPED_TRACE(std::string(engineCache ? "engine cache: " : "storage: ") + tear.what);
            AssetbundleManager::UnloadAssetbundle("song");
            ASSERT_TRUE(ReadFile(stored) == song);
            std::string torn = song;
            tear.tear(torn);
            WriteFile(stored, torn);
            StoredBundleOpening::ForgetVerified();  // the run after the power cut
            const int gets = Requests("GET", "song");
            AssetDownloader::DownloadOrEnqueue("song");
            ASSERT_TRUE(LoadedAndIdle("song"));
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(Requests("GET", "song"), gets + 1);
            EXPECT_TRUE(ReadFile(stored) == song);
            auto clip = AssetbundleManager::GetAssetBundle("song")->LoadVideoClip("song");
            ASSERT_TRUE(clip.IsOk()) << clip.Error();
        }
    }
}

// The disk fills up during the write: a 2 MB file system when this process may mount one (its free
// space is then what the queue measures), else a file size limit with the free space set to match.
TEST_F(DownloadFaultsTest, ADiskThatFillsUpShowsTheStorageMessage) {
    Serve("early", SongBundle("early"));
    Served big(SongBundle("big", 3 << 20));
    big.headLength = 0;  // the size check learns nothing, so the request is accepted
    Serve("big", big);
    SmallDisk disk(data, 2 << 20);
    if (!disk.Available()) GTEST_SKIP() << "cannot mount a tmpfs nor limit file sizes here";
    if (disk.Mounted()) {
        DeviceOverrides::Reset();
        DeviceOverrides::SetPlatform(RuntimePlatform::LinuxPlayer);
    } else {
        DeviceOverrides::SetFreeMegabytes(1);
    }
    ReadyManager();
    StoreEarlyBundle();
    ExpectFailure("big", "other", "STORAGE_CAPACITY", disk.FullError());
    // Nothing may hold a file on the small disk when it goes.
    Engine::Reset();
}
