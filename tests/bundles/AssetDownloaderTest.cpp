/*
 * Drives the download queue against the fixture's server and checks its order, its notifications,
 * the requests that reached the server and the message boxes shown. Files are requested, frames
 * run until a condition holds, and then the state is read. A served file marked as held does not
 * finish until the test sets released, which lets a test look at the queue in the middle of a
 * download. The queue and the bundle manager beneath it are static, and the tests also use the
 * manager directly to act as another user of it.
 */
#include "BundleFixture.h"

#include "common/CommonExtension.h"

#include <sys/mount.h>
#include <sys/resource.h>

#include <csignal>

namespace {
// What the queue reports of one file through its one-shot notification, and what it saw then.
struct Told {
    // Gets one entry for each notification, so comparing with a list of one element checks both
    // the result and that it was told just once.
    std::vector<bool> loaded;
    // The names still queued when the notification came. The entries of several notifications
    // would run together, so this reads clearly only for a file told once.
    std::vector<std::string> queueThen;
    std::vector<std::string> downloadingThen;
};

// The callback keeps a reference to told, so told must live until the notification has come. False
// means the file was dropped, refused or failed.
void Watch(const std::string& fileName, Told& told) {
    AssetDownloader::NotifyWhenLoaded(fileName, [&told](bool loaded) {
        told.loaded.push_back(loaded);
        auto queue = AssetDownloader::QueueList();
        told.queueThen.insert(told.queueThen.end(), queue.begin(), queue.end());
        told.downloadingThen.push_back(AssetDownloader::CurrentlyDownloadingFileName());
    });
}
}  // namespace

class AssetDownloaderTest : public BundleFixture {
protected:
    // Boxes are compared with the text of a key, so the tests do not depend on the wording.
    std::string Localized(const char* key) { return CommonExtension::ToLocalizedText(key); }
};

TEST_F(AssetDownloaderTest, ThreeRequestsDownloadOneAfterAnother) {
    Served a(SongBundle("a", 1 << 20));
    a.hold = true;
    Serve("a", a);
    for (const char* name : {"b", "c"}) Serve(name, SongBundle(name, 1 << 20));
    ReadyManager();
    // Other users' handlers in the shared slots neither take the queue's reports nor lose theirs.
    int othersTold = 0;
    AssetbundleManager::OnFinished = [&othersTold] { ++othersTold; };
    AssetbundleManager::OnFailedDownload = [&othersTold] { ++othersTold; };
    Told toldB;
    // Registered before the request so that the notification cannot be missed.
    Watch("b", toldB);
    ASSERT_TRUE(RequestInOrder({"a", "b", "c"}));
    EXPECT_EQ(AssetDownloader::QueueList(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(AssetDownloader::CurrentlyDownloadingFileName(), "a");
    released = true;
    // c is last in the queue, so once it is loaded and the queue is idle, a and b have had their
    // turns as well.
    ASSERT_TRUE(LoadedAndIdle("c"));

    EXPECT_EQ(AssetDownloader::CurrentlyDownloadingFileName(), "");
    for (const char* name : {"a", "b", "c"}) EXPECT_TRUE(AssetbundleManager::IsLoadedBundle(name)) << name;
    // b was told after it left the queue and c had started.
    EXPECT_EQ(toldB.loaded, std::vector<bool>{true});
    EXPECT_EQ(toldB.queueThen, std::vector<std::string>{"c"});
    EXPECT_EQ(toldB.downloadingThen, std::vector<std::string>{"c"});
    EXPECT_EQ(othersTold, 0);
    EXPECT_EQ(FilesIn(AssetData()), (std::vector<std::string>{VersionFile("a"), VersionFile("b"), VersionFile("c")}));
}

TEST_F(AssetDownloaderTest, RepeatedRequestsSendNothing) {
    Served a(SongBundle("a"));
    a.hold = true;
    Serve("a", a);
    Serve("b", SongBundle("b"));
    ReadyManager();
    AssetDownloader::DownloadOrEnqueue("");  // a warning, nothing else
    ASSERT_TRUE(RequestInOrder({"a", "b"}));
    // Taken once both files stand in the queue. From here on the count may not grow, whatever
    // number of size requests it took to get there.
    const int heads = Requests("HEAD", "a") + Requests("HEAD", "b");
    AssetDownloader::DownloadOrEnqueue("a");  // downloading
    AssetDownloader::DownloadOrEnqueue("b");  // queued
    released = true;
    ASSERT_TRUE(LoadedAndIdle("b"));
    AssetDownloader::DownloadOrEnqueue("A");  // loaded (the loaded test ignores case)
    // Gives a request that should not be sent the chance to go out before the counts are read.
    Engine::RunFrames(3);
    EXPECT_EQ(Requests("HEAD", "a") + Requests("HEAD", "b"), heads);
    EXPECT_EQ(Requests("HEAD", "A"), 0);
    EXPECT_EQ(Requests("GET", "a"), 1);
}

TEST_F(AssetDownloaderTest, TwiceBeforeTheSizeIsKnownStandsTwiceAndTheSecondTurnEndsAtOnce) {
    Served a(SongBundle("a"));
    a.hold = true;
    Serve("a", a);
    ReadyManager();
    // No frame runs between the two calls, so the first has not entered the queue when the second
    // looks for it, and both get in. The second turn then finds the bundle loaded and ends without
    // another GET.
    AssetDownloader::DownloadOrEnqueue("a");
    AssetDownloader::DownloadOrEnqueue("a");
    ASSERT_TRUE(RunUntil([] { return AssetDownloader::QueueList().size() == 2; }));
    EXPECT_EQ(AssetDownloader::QueueList(), (std::vector<std::string>{"a", "a"}));
    released = true;
    ASSERT_TRUE(LoadedAndIdle("a"));
    EXPECT_EQ(Requests("GET", "a"), 1);
}

TEST_F(AssetDownloaderTest, FreeSpaceIsCheckedBeforeQueueing) {
    Served exact(SongBundle("exact"));
    // Only the size announced to the HEAD request is changed, the bundle itself is small. 3 << 20
    // is 3145728 bytes, exactly the 3 megabytes reported free below, and the other file announces
    // one byte more and is refused.
    exact.headLength = 3u << 20;
    Serve("exact", exact);
    Served tooBig(SongBundle("toobig"));
    tooBig.headLength = (3u << 20) + 1;
    Serve("toobig", tooBig);
    ReadyManager();
    DeviceOverrides::SetFreeMegabytes(3);
    Told told;
    Watch("toobig", told);
    AssetDownloader::DownloadOrEnqueue("exact");  // equal to the free space: accepted
    AssetDownloader::DownloadOrEnqueue("toobig");
    // Waits for both outcomes, as the refusal and the finished download may come in either order.
    ASSERT_TRUE(RunUntil([this] { return !boxes.empty() && AssetbundleManager::IsLoadedBundle("exact"); }));
    EXPECT_EQ(boxes, std::vector<std::string>{Localized("STORAGE_CAPACITY")});
    EXPECT_FALSE(boxActions[0]);  // no action: nothing to restart
    EXPECT_FALSE(AssetDownloader::IsInQueue("toobig"));
    EXPECT_EQ(told.loaded, std::vector<bool>{false});
    ASSERT_TRUE(RunUntil(QueueIdle));
    EXPECT_TRUE(AssetbundleManager::IsLoadedBundle("exact"));
    EXPECT_EQ(Requests("GET", "toobig"), 0);
}

// A stored current version asks the server nothing, not even its size: on a network that takes
// connections and never answers, a size check would hold the song for the whole stall time.
TEST_F(AssetDownloaderTest, AStoredSongOpensWithoutAskingTheNetwork) {
    const std::string a = SongBundle("a");
    Serve("a", a);
    ReadyManager();
    AssetDownloader::DownloadOrEnqueue("a");
    ASSERT_TRUE(LoadedAndIdle("a"));
    // Long enough that a request sent by mistake to the silent server would hold the song up
    // instead of failing quickly.
    AssetbundleManager::stallTime = 30s;
    Served silent(a);
    silent.silent = true;
    Serve("a", silent);
    // The order matters: the server is not started again, so the case that needs it running has to
    // come first.
    for (bool serverGone : {false, true}) {
        SCOPED_TRACE(serverGone ? "no server" : "a server that never answers");
        if (serverGone) StopServer();
        // Takes the bundle out of memory but leaves the stored file, as the next check confirms.
        // Without this the request would end at once because the bundle is still loaded, and
        // nothing would be opened from disk.
        AssetbundleManager::UnloadAssetbundle("a");
        ASSERT_TRUE(AssetbundleManager::IsCached("a"));
        AssetDownloader::DownloadOrEnqueue("a");
        ASSERT_TRUE(LoadedAndIdle("a"));
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(AssetbundleManager::AssetbundleSize(), 0);
        // The counts run on over both rounds, so 2 in the second round also means that neither
        // round asked for anything.
        EXPECT_EQ(Requests("HEAD", "a") + Requests("GET", "a"), 2) << "one HEAD and one GET, both for the first download";
    }
}

TEST_F(AssetDownloaderTest, AFailureDropsTheWaitingFilesAndOffersARestart) {
    Served a(SongBundle("a"));
    a.hold = true;
    Serve("a", a);
    // a succeeds, b answers with an error and c is still waiting. That shows all three outcomes: a
    // stays loaded, b brings up the box and c is dropped without ever being requested.
    Serve("b", SongBundle("b"), Fault::Status500);
    Serve("c", SongBundle("c"));
    ReadyManager();
    Told toldC;
    Watch("c", toldC);
    ASSERT_TRUE(RequestInOrder({"a", "b", "c"}));
    released = true;
    ASSERT_TRUE(RunUntil([this] { return !boxes.empty(); }));
    EXPECT_EQ(boxes, std::vector<std::string>{Localized("DNS_FAILURE")});
    // The queue is already empty when the box appears, so nothing goes on downloading behind it.
    EXPECT_TRUE(QueueIdle());
    EXPECT_EQ(AssetDownloader::CurrentlyDownloadingFileName(), "");
    EXPECT_TRUE(AssetbundleManager::IsLoadedBundle("a"));
    EXPECT_FALSE(AssetbundleManager::IsLoadedBundle("c"));
    EXPECT_EQ(toldC.loaded, std::vector<bool>{false});
    EXPECT_EQ(Requests("GET", "c"), 0);
    // Stands for the user pressing the button. The restart happens only now, not when the failure
    // is found.
    boxActions[0]();
    EXPECT_EQ(restarts, 1);
    AssetDownloader::DownloadOrEnqueue("c");  // must be asked again
    ASSERT_TRUE(LoadedAndIdle("c"));
}

// After a Reset the head of the queue is no longer the file downloading: a failure must remove the
// stored version of the file that failed, not that of the file queued since.
TEST_F(AssetDownloaderTest, AFailureAfterAResetRemovesOnlyTheFailedFilesStoredVersion) {
    Serve("slow", SongBundle("slow", 4 << 20), Fault::Stall);
    Serve("kept", SongBundle("kept"));
    ReadyManager();
    AssetDownloader::DownloadOrEnqueue("kept");
    ASSERT_TRUE(LoadedAndIdle("kept"));
    // Leaves "kept" stored but not loaded, so that it can be queued again and has a stored version
    // that could be lost.
    AssetbundleManager::UnloadAssetbundle("kept");
    ASSERT_TRUE(AssetbundleManager::IsCached("kept"));

    ASSERT_TRUE(RequestInOrder({"slow"}));
    // Empties the queue but does not stop the running download. "kept" then becomes the head while
    // "slow" is still the file downloading, and it is "slow" that fails.
    AssetDownloader::Reset();
    ASSERT_TRUE(RequestInOrder({"kept"}));
    EXPECT_EQ(AssetDownloader::CurrentlyDownloadingFileName(), "slow");
    ASSERT_TRUE(RunUntil([this] { return !boxes.empty(); }));
    EXPECT_EQ(boxes, std::vector<std::string>{Localized("DNS_FAILURE")});
    EXPECT_TRUE(QueueIdle());
    EXPECT_TRUE(AssetbundleManager::IsCached("kept")) << "a stored bundle that did not fail was removed";
    // Looks at the disk as well, since the record of a stored version and its file could be
    // removed separately.
    EXPECT_TRUE(fs::exists(AssetData() / VersionFile("kept")));
}

TEST_F(AssetDownloaderTest, NamesDifferingInCaseAreDifferentFilesForTheQueue) {
    Served song(SongBundle("song"));
    song.hold = true;
    Serve("song", song);
    ReadyManager();
    // The queue compares names exactly and takes both, whereas the test for a loaded bundle
    // ignores case. Once the first is loaded the second turn has nothing to fetch, hence the
    // single GET, and the third spelling below finds the bundle too.
    ASSERT_TRUE(RequestInOrder({"Song", "song"}));
    EXPECT_EQ(AssetDownloader::QueueList(), (std::vector<std::string>{"Song", "song"}));
    released = true;
    ASSERT_TRUE(LoadedAndIdle("SONG"));
    EXPECT_EQ(Requests("GET", "song"), 1);
}

TEST_F(AssetDownloaderTest, CancelResetAndABusyManager) {
    Serve("slow", SongBundle("slow", 4 << 20), Fault::Stall);
    Serve("a", SongBundle("a"));
    Serve("b", SongBundle("b"));
    Serve("atlas", SongBundle("atlas"));
    ReadyManager();
    // Lets the stalled download fail after two seconds, which the wait further down depends on.
    AssetbundleManager::stallTime = 2s;
    Told toldA, toldB;
    Watch("a", toldA);
    Watch("b", toldB);
    ASSERT_TRUE(RequestInOrder({"slow", "a", "b"}));
    AssetDownloader::Cancel("slow");  // the running download is not cancelled
    AssetDownloader::Cancel("a");
    EXPECT_EQ(AssetDownloader::QueueList(), (std::vector<std::string>{"slow", "b"}));
    // No frame has run since the cancel, so the watcher is told within the call itself. The same
    // holds for b and the Reset below.
    EXPECT_EQ(toldA.loaded, std::vector<bool>{false});
    AssetDownloader::Reset();
    EXPECT_TRUE(AssetDownloader::QueueList().empty());
    EXPECT_TRUE(AssetDownloader::IsDownloading());
    EXPECT_EQ(AssetDownloader::CurrentlyDownloadingFileName(), "slow");
    EXPECT_EQ(toldB.loaded, std::vector<bool>{false});
    ASSERT_TRUE(RunUntil([] { return !AssetDownloader::IsDownloading(); }));  // its end finds an empty queue
    // The failure is still reported to the user although the Reset had emptied the queue.
    EXPECT_EQ(boxes, std::vector<std::string>{Localized("DNS_FAILURE")});

    // Another user's list runs when the queue starts: the queue waits for it.
    boxes.clear();
    int atlasDone = 0;
    AssetbundleManager::OnFinished = [&atlasDone] { ++atlasDone; };
    // Started directly on the manager, past the queue, so the manager is busy when "a" is
    // requested.
    AssetbundleManager::StartDownloadAssetbundle("atlas", false);
    AssetDownloader::DownloadOrEnqueue("a");
    ASSERT_TRUE(LoadedAndIdle("a"));
    // The other user's handler ran for its own list and was not called again when the queue
    // finished "a". That file had been cancelled earlier, which does not keep it from being
    // requested anew.
    EXPECT_EQ(atlasDone, 1);
    EXPECT_TRUE(AssetbundleManager::IsLoadedBundle("a"));
    EXPECT_TRUE(boxes.empty());
}
