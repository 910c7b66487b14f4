#include "engine/assets/BundleWriter.h"
#include "engine/assets/StoredBundleOpening.h"
#include "engine/assets/Xxh3.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <random>
#include <thread>

namespace fs = std::filesystem;

namespace {
std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// An empty folder of that name in the temporary folder.
fs::path FreshFolder(const char* name) {
    const fs::path folder = fs::temp_directory_path() / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// Bytes that no compression shrinks, the same for the same seed.
std::string RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

// Writes `bytes` over the file and gives it the modification time `when`.
void Overwrite(const fs::path& file, const std::string& bytes, fs::file_time_type when) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    fs::last_write_time(file, when);
}

// Steps an opening to its end, as a frame-driven task would.
std::shared_ptr<StoredBundleOpening> Open(const fs::path& file, const std::string& hash) {
    auto opening = StoredBundleOpening::Start(file, hash);
    while (!opening->Step()) EXPECT_LT(opening->Progress(), 1.0f);
    if (opening->GetBundle()) {
        EXPECT_EQ(opening->Progress(), 1.0f);
    }
    return opening;
}
}  // namespace

// A stored bundle is checked against its version the first time a run opens it: a torn file is
// refused as not that version even when its archive still opens, and a file replaced since its
// check (another size or modification time) is checked again.
TEST(StoredBundleOpeningTest, TheFirstOpeningInARunChecksTheVersion) {
    const fs::path folder = FreshFolder("songs-stored-bundle-opening");
    const fs::path file = folder / "song_bundle";
    const std::string video = RandomBytes(1 << 20, 7);
    ASSERT_TRUE(BundleWriter::Write(file, {{"song.mp4", {}, video}, {"about.txt", {}, "about"}}));
    const std::string good = ReadAll(file);
    const std::string hash = Xxh3::Hex(good);
    std::string torn = good;
    std::fill_n(torn.begin() + static_cast<std::ptrdiff_t>(torn.size() / 2), 4096, '\0');
    const auto written = fs::last_write_time(file);

    struct Case {
        const char* what;
        std::function<void()> before;
        std::string hash;  // what the opening expects
        bool opens;
        bool mismatch;
    };
    const std::vector<Case> cases = {
        {"the version, first opening", [] {}, hash, true, false},
        {"torn, first opening in a new run", [&] { StoredBundleOpening::ForgetVerified(); Overwrite(file, torn, written); },
         hash, false, true},
        {"the version again, checked since", [&] { Overwrite(file, good, written); }, hash, true, false},
        // Only a file that looks unchanged is trusted: torn bytes under the checked size and time
        // open (this is what a run saves by not reading the file again) ...
        {"unchanged since its check", [&] { Overwrite(file, torn, written); }, hash, true, false},
        // ... and a file with a new modification time is read again.
        {"replaced since its check", [&] { Overwrite(file, torn, written + std::chrono::seconds(1)); }, hash, false,
         true},
        {"nothing to check against", [] {}, "", true, false},
        {"missing", [&] { fs::remove(file); }, hash, false, false},
    };
    StoredBundleOpening::ForgetVerified();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.before();
        auto opening = Open(file, c.hash);
        EXPECT_EQ(opening->GetBundle() != nullptr, c.opens) << opening->Error();
        EXPECT_EQ(opening->Mismatch(), c.mismatch);
        if (!c.opens) {
            EXPECT_NE(opening->Error().find(file.string()), std::string::npos) << opening->Error();
        }
    }
    fs::remove_all(folder);
}

// The check reads on between frames, so a large stored bundle costs the disk's time rather than
// a few milliseconds of reading per frame, and the archive opens in the first step beside it:
// once the check has read the file, one step ends the opening. An opening dropped while it checks
// stops reading.
TEST(StoredBundleOpeningTest, TheCheckReadsOnBetweenSteps) {
    const fs::path folder = FreshFolder("songs-stored-bundle-check-thread");
    const fs::path file = folder / "song_bundle";
    const std::string video = RandomBytes(24 << 20, 11);
    ASSERT_TRUE(BundleWriter::Write(file, {{"song.mp4", {}, video}}));
    const std::string hash = Xxh3::Hex(ReadAll(file));

    StoredBundleOpening::ForgetVerified();
    StoredBundleOpening::Start(file, hash).reset();  // dropped at once, while it reads
    auto opening = StoredBundleOpening::Start(file, hash);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (opening->Progress() < 0.5f && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(opening->Progress(), 0.5f) << "the whole file was read with no step taken";
    EXPECT_TRUE(opening->Step());
    EXPECT_TRUE(opening->GetBundle()) << opening->Error();
    EXPECT_FALSE(opening->Mismatch());
    fs::remove_all(folder);
}

// While the check reads, the archive is there to prepare from but is not the opening's bundle;
// a file that fails the check hands out nothing, and the archive opened beside it is closed.
TEST(StoredBundleOpeningTest, TheArchiveOpensWhileTheCheckReads) {
    const fs::path folder = FreshFolder("songs-stored-bundle-open-beside");
    const fs::path file = folder / "song_bundle";
    const std::string video = RandomBytes(32 << 20, 13);
    ASSERT_TRUE(BundleWriter::Write(file, {{"song.mp4", {}, video}}));
    const std::string good = ReadAll(file);
    std::string torn = good;
    std::fill_n(torn.begin() + static_cast<std::ptrdiff_t>(torn.size() / 2), 4096, '\0');
    const auto written = fs::last_write_time(file);

    for (bool tear : {false, true}) {
        SCOPED_TRACE(tear ? "torn" : "the version");
        StoredBundleOpening::ForgetVerified();
        Overwrite(file, tear ? torn : good, written);
        auto opening = StoredBundleOpening::Start(file, Xxh3::Hex(good));
        ASSERT_FALSE(opening->Step()) << "32 MiB were checked before the first step";
        const std::shared_ptr<Bundle> early = opening->BundleBeingChecked();
        ASSERT_TRUE(early);
        EXPECT_FALSE(opening->GetBundle());
        auto clip = early->LoadVideoClip("song");
        EXPECT_TRUE(clip.IsOk()) << clip.Error();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!opening->Step() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(opening->IsDone());
        EXPECT_FALSE(opening->BundleBeingChecked());
        EXPECT_EQ(opening->Mismatch(), tear);
        EXPECT_EQ(opening->GetBundle(), tear ? nullptr : early);
        EXPECT_EQ(early->IsLoaded(), !tear);
    }
    fs::remove_all(folder);
}
