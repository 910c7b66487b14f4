#pragma once
// The process-wide queue of song bundle downloads over the bundle manager: it checks the free
// storage against a bundle's size before accepting a request, downloads the queued bundles one
// after another, and turns a failed download into a message and an offered restart.
//
// Invariant: while a download runs, the head of the queue is the file downloading
// (CurrentlyDownloadingFileName); it leaves the queue when its download has finished.
//
// The queue learns the end of each of its downloads through a completion of its own run (not the
// manager's shared OnFinished / OnFailedDownload slots, which other users assign), so no other
// user can take its reports, and it never replaces their handlers. A caller waiting for one
// particular file registers with NotifyWhenLoaded and is told after the queue's own handling.
// Static members only; main thread.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class AssetDownloader {
public:
    using LoadedCallback = std::function<void(bool loaded)>;

    // Requests the bundle; returns at once. Nothing happens for an empty name, the file being
    // downloaded, a queued file (exact text) or a loaded bundle (any case). A bundle whose current
    // version is stored is queued at once; any other waits for its size check first.
    static void DownloadOrEnqueue(const std::string& fileName);
    // Downloading or waiting (exact text comparison).
    static bool IsInQueue(const std::string& fileName);
    // Moves a waiting file right behind the running download: a song a child asked for goes before
    // those that load in the background. A file not waiting is left alone.
    static void MoveToFront(const std::string& fileName);
    // The file being downloaded; empty when none.
    static std::string CurrentlyDownloadingFileName();
    static bool IsDownloading();

    // Starts the download of the head.
    static void StartDownload();
    // The queue's handlers of the end of its running download.
    static void OnFinished();
    static void OnFailed();
    // Removes a file waiting behind the running download. The file downloading is not stopped: a
    // half-fetched bundle is dropped by nobody, and its end still moves the queue on.
    static void Cancel(const std::string& fileName);
    // Empties the queue; the running download, IsDownloading and CurrentlyDownloadingFileName are
    // untouched, and its end then finds an empty queue and goes idle.
    static void Reset();
    static void ShowQueueList();
    static std::vector<std::string> QueueList();

    // One-shot: `callback(true)` once the file's bundle is loaded through the queue (at once when
    // it is loaded already), after the queue has removed it and started the next download;
    // `callback(false)` when its request is dropped: refused for space while not queued, cancelled,
    // emptied by a failure or by Reset.
    static void NotifyWhenLoaded(const std::string& fileName, LoadedCallback callback);

    // Back to the state of first use (tests).
    static void ResetForTesting();
};
