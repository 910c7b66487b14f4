#pragma once
// Opening a stored bundle file in steps, for a frame-driven task that shows progress:
//     auto opening = StoredBundleOpening::Start(path, expectedHash);
//     while (!opening->Step()) { progress = opening->Progress(); co_await NextFrame(); }
//
// Stored bundles are renamed into place without a flush, so after a power cut a file can carry its
// final name with torn contents, and a tear inside a video still opens as an archive. So the first
// opening of a file in a run reads it once and compares its XXH3-128 with the expected hash; later
// openings of the same file (same size and modification time) in the run only read the archive's
// directory. A file this run wrote and verified while it arrived is marked so and not read again.
//
// The check reads on a thread of its own, which owns the file and the hash while it reads, so a
// large file costs the disk's time instead of a few milliseconds of every frame (a 200 MiB song
// would otherwise hold its tap for half a second); the steps only look whether it has ended. The
// archive is opened meanwhile, in the first step, so a caller may prepare what it will show from
// the bundle (open a clip, decode its first picture) while the check still reads, and show it
// only once the opening is done and the check has passed. Dropping the opening stops the
// reading. Main thread only.

#include "engine/assets/Bundle.h"
#include "engine/assets/Xxh3.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

class StoredBundleOpening {
public:
    // An empty hash opens the file unchecked (a file nobody can vouch for, such as a manifest).
    static std::shared_ptr<StoredBundleOpening> Start(std::filesystem::path file, std::string expectedHash = {});

    // Does the next piece of the work (never waits for the check's reading); true once done. The
    // first step opens the archive whole.
    bool Step();
    bool IsDone() const { return done; }
    // Half the check and half the opening, which run side by side (the opening alone when nothing
    // is checked).
    float Progress() const;
    // The opened bundle once done, or null after a failure.
    const std::shared_ptr<Bundle>& GetBundle() const { return bundle; }
    // The archive, opened while its check still reads: for preparing what is shown once the check
    // has passed, never for showing. Null before it opens, once the check has ended, and for an
    // opening that checks nothing.
    std::shared_ptr<Bundle> BundleBeingChecked() const { return checking ? opening->GetBundle() : nullptr; }
    const std::string& Error() const { return error.empty() ? opening->Error() : error; }
    // The file is not the expected version (torn or replaced); it was not opened.
    bool Mismatch() const { return mismatch; }

    // The file now holds that version: it was just written and checked while it arrived.
    static void MarkVerified(const std::filesystem::path& file, std::string_view hash);
    // Forgets every check, as a new run would (tests and benchmarks).
    static void ForgetVerified();

    // What the reading thread hands over: its progress while it reads, then its verdict.
    struct Check;

private:
    StoredBundleOpening(std::filesystem::path file, std::string expectedHash);
    void EndCheck();
    void Refuse(std::string why);

    std::filesystem::path file;
    std::string expectedHash;
    std::shared_ptr<BundleOpening> opening;
    std::shared_ptr<Bundle> bundle;  // handed out once the check has passed and the opening is done
    bool checks = false;    // this opening reads the file through the hash first
    bool checking = false;  // ... and has not taken the verdict yet
    std::uintmax_t size = 0;
    std::shared_ptr<Check> check;
    std::string error;
    bool mismatch = false;
    bool done = false;
    std::jthread reader;  // last: stopped and joined before the rest goes
};
