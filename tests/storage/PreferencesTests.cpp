/*
 * Exercises a typed key-value store kept in SQLite, first in memory and then on disk. The disk
 * tests reopen the same path after a normal close, a killed writer, damage to the file, or a disk
 * that refuses writes, and check what survives and what is reported. The shared instance is
 * process-wide, so tests that use it call CloseInstance first to get a fresh in-memory store.
 * Helpers open stores, list folders, fill a disk and wait for a child process.
 */
#include "engine/storage/Preferences.h"

#include "support/SmallDisk.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

namespace {
// ASSERT macros need a function returning void, so a failure is recorded with EXPECT and null is
// returned. Callers must check the pointer before using it.
std::unique_ptr<Preferences> OpenOrFail(const std::filesystem::path& path) {
    auto store = Preferences::OpenFile(path);
    EXPECT_TRUE(store.IsOk()) << store.Error();
    return store.IsOk() ? std::move(store).Value() : nullptr;
}

std::vector<std::string> SetAsideNames(const TempFolder& folder) {
    std::vector<std::string> names;
    // A damaged database may be set aside along with its write-ahead log. Skipping the "-wal" name
    // makes the count one per damaged database.
    for (const auto& name : folder.Names())
        if (name.starts_with("prefs.sqlite.corrupt-") && !name.ends_with("-wal")) names.push_back(name);
    return names;
}

std::vector<std::string> FileNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    // Directory iteration has no fixed order, and two listings are compared with each other.
    std::sort(names.begin(), names.end());
    return names;
}

// Takes every byte left on the disk that holds `folder`.
void FillDisk(const std::filesystem::path& folder) {
    std::ofstream filler(folder / "filler", std::ios::binary);
    const std::string block(4096, 'f');
    // Flushing after each block makes a full disk show up at once; otherwise bytes could sit in
    // the stream's buffer and the loop would run on. The first failed write or flush ends it.
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
    }
}

// Waits for a child with a time limit, so a stuck child fails the test instead of hanging it.
int WaitForChild(pid_t child, std::chrono::seconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    // With WNOHANG, 0 means the child is still running. An error (-1) also ends the loop, with
    // status still 0, which the caller's WIFSIGNALED check rejects.
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            // Collects the killed child so it does not stay behind as a zombie.
            waitpid(child, &status, 0);
            ADD_FAILURE() << "child did not finish in time";
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status;
}
}  // namespace

TEST(Preferences, ValuesComeBackOnlyAsTheTypeTheyWereWrittenWith) {
    auto store = Preferences::InMemory();
    // The length is given because the plain constructor would stop at the NUL and store just "a".
    const std::string nul("a\0b", 3);
    struct Case {
        std::string key, text;
    };
    const Case strings[] = {
        {"empty", ""}, {"plain", "abc"}, {"utf8", "노래 歌 ¡hola!"}, {"nul", nul},
        {"'); DROP TABLE prefs; --", "quote \" and ' marks"},
    };
    for (const auto& c : strings) ASSERT_TRUE(store->SetString(c.key, c.text).IsOk());
    for (const auto& c : strings) {
        EXPECT_EQ(store->GetString(c.key), c.text) << c.key;
        EXPECT_FALSE(store->GetInt(c.key).has_value()) << c.key;
        EXPECT_FALSE(store->GetFloat(c.key).has_value()) << c.key;
    }
    // One key is reused for all the values, so each pass also checks overwriting. The two limits
    // show that the full 32-bit range comes back.
    for (std::int32_t value : {0, -1, 42, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()}) {
        ASSERT_TRUE(store->SetInt("int", value).IsOk());
        EXPECT_EQ(store->GetInt("int"), value);
        EXPECT_FALSE(store->GetString("int").has_value());
        EXPECT_FALSE(store->GetFloat("int").has_value());
    }
    // Compared without tolerance: the smallest denormal must not turn into zero, nor may 0.1f pick
    // up a rounding error.
    for (float value : {0.0f, -0.001f, 0.1f, 3.4e38f, std::numeric_limits<float>::denorm_min()}) {
        ASSERT_TRUE(store->SetFloat("float", value).IsOk());
        EXPECT_EQ(store->GetFloat("float"), value);
        EXPECT_FALSE(store->GetInt("float").has_value());
    }
    // Writing another type replaces the value and its type.
    ASSERT_TRUE(store->SetString("int", "now text").IsOk());
    EXPECT_FALSE(store->GetInt("int").has_value());
    EXPECT_EQ(store->GetString("int"), "now text");
}

TEST(Preferences, HasKeyAndDelete) {
    auto store = Preferences::InMemory();
    EXPECT_FALSE(store->HasKey("k"));
    EXPECT_FALSE(store->GetString("k").has_value());
    ASSERT_TRUE(store->SetInt("k", 1).IsOk());
    ASSERT_TRUE(store->SetInt("other", 2).IsOk());
    EXPECT_TRUE(store->HasKey("k"));
    ASSERT_TRUE(store->DeleteKey("k").IsOk());
    EXPECT_FALSE(store->HasKey("k"));
    // Deleting an absent key counts as success, so callers need not check first.
    EXPECT_TRUE(store->DeleteKey("never there").IsOk());
    ASSERT_TRUE(store->DeleteAll().IsOk());
    EXPECT_FALSE(store->HasKey("other"));
}

TEST(Preferences, WritesMadeTogetherLandTogetherOrNotAtAll) {
    auto store = Preferences::InMemory();
    ASSERT_TRUE(store->SetInt("a", 1).IsOk());
    // Both writes succeed before the callback fails, so "a" has to go back from 2 to 1 and "b"
    // must vanish. The callback's own error reaches the caller unchanged.
    auto stopped = store->WriteTogether([](Preferences& s) -> Status {
        if (auto written = s.SetInt("a", 2); !written) return written;
        if (auto written = s.SetInt("b", 2); !written) return written;
        return Fail("stopped half-way");
    });
    EXPECT_EQ(stopped.Error(), "stopped half-way");
    EXPECT_EQ(store->GetInt("a"), 1);
    EXPECT_FALSE(store->HasKey("b"));

    auto nested = store->WriteTogether([](Preferences& s) -> Status {
        if (auto written = s.SetInt("a", 3); !written) return written;
        // SQLite refuses a BEGIN inside an open transaction, so an inner group cannot simply start
        // another one. It has to work as part of the outer group.
        return s.WriteTogether([](Preferences& inner) { return inner.SetInt("b", 3); });
    });
    ASSERT_TRUE(nested.IsOk()) << nested.Error();
    EXPECT_EQ(store->GetInt("a"), 3);
    EXPECT_EQ(store->GetInt("b"), 3);
}

TEST(Preferences, ValuesSurviveReopening) {
    TempFolder folder;
    auto path = folder / Preferences::FileName;
    {
        // The inner scope destroys this store, so the file is closed before it is opened again
        // below.
        auto store = OpenOrFail(path);
        ASSERT_TRUE(store);
        ASSERT_TRUE(store->SetString("s", "kept").IsOk());
        ASSERT_TRUE(store->SetInt("i", -7).IsOk());
        ASSERT_TRUE(store->SetFloat("f", 2.5f).IsOk());
        ASSERT_TRUE(store->SetInt("gone", 1).IsOk());
        ASSERT_TRUE(store->DeleteKey("gone").IsOk());
    }
    auto store = OpenOrFail(path);
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetString("s"), "kept");
    EXPECT_EQ(store->GetInt("i"), -7);
    EXPECT_EQ(store->GetFloat("f"), 2.5f);
    EXPECT_FALSE(store->HasKey("gone"));
}

TEST(Preferences, EveryAcknowledgedWriteSurvivesAKilledProcess) {
    TempFolder folder;
    auto path = folder / Preferences::FileName;
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child opens its own connection: nothing of the parent's SQLite state crosses fork.
        close(pipeEnds[0]);
        auto store = Preferences::OpenFile(path);
        // _exit ends the child at once, without running the exit handlers and test framework code
        // copied from the parent. The different codes show in the status which step failed.
        if (!store) _exit(2);
        for (std::int32_t i = 0;; ++i) {
            if (!(*store)->SetInt("key" + std::to_string(i), i)) _exit(3);
            // The number is sent after SetInt has returned success, so whatever the parent reads
            // is a write the store has already acknowledged.
            if (write(pipeEnds[1], &i, sizeof i) != sizeof i) _exit(4);
        }
    }
    // While the parent held a write end, read would never see end of file, and a child that died
    // early would leave it blocked.
    close(pipeEnds[1]);
    std::int32_t acknowledged = -1;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Stops once number 20 has arrived, which means at least 21 acknowledged writes, as counting
    // starts at 0. A closed pipe or a short read breaks out early.
    while (acknowledged < 20 && std::chrono::steady_clock::now() < deadline) {
        std::int32_t value;
        if (read(pipeEnds[0], &value, sizeof value) != sizeof value) break;
        acknowledged = value;
    }
    kill(child, SIGKILL);  // mid-way through later writes, without closing anything
    int status = WaitForChild(child, std::chrono::seconds(30));
    close(pipeEnds[0]);
    // The child's loop has no normal end, so anything but death by signal means a step failed and
    // the rest would prove nothing.
    ASSERT_TRUE(WIFSIGNALED(status)) << "child ended early with status " << status;
    ASSERT_GE(acknowledged, 20) << "child wrote too slowly";

    auto store = OpenOrFail(path);
    ASSERT_TRUE(store);
    // The child may have stored more keys before the kill took effect. Those were not read from
    // the pipe, so nothing is claimed about them.
    for (std::int32_t i = 0; i <= acknowledged; ++i) EXPECT_EQ(store->GetInt("key" + std::to_string(i)), i);
}

TEST(Preferences, DamagedFileIsSetAsideOnceAndTheStoreStartsEmpty) {
    // Builds a real store with enough rows to span several pages.
    auto makeStore = [](const std::filesystem::path& path) {
        auto store = Preferences::OpenFile(path);
        ASSERT_TRUE(store.IsOk());
        // 400 values of 200 bytes make at least 80000 bytes, so the file reaches well past the
        // range that the page-scrambling case overwrites. The store closes when the lambda
        // returns, before the damage is done.
        for (int i = 0; i < 400; ++i) ASSERT_TRUE((*store)->SetString("k" + std::to_string(i), std::string(200, 'v')).IsOk());
    };
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> damage;
    };
    const Case cases[] = {
        {"not a database", [](const auto& path) { std::ofstream(path, std::ios::binary) << std::string(5000, 'x'); }},
        {"overwritten header",
         [&](const auto& path) {
             makeStore(path);
             std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
             file.seekp(0);
             // Writes 15 + 80 = 95 bytes. The visible signature stays, but the NUL that should end
             // it and most of the 100-byte header are replaced.
             file << "SQLite format 3" << std::string(80, '\x7f');
         }},
        {"scrambled pages",
         [&](const auto& path) {
             makeStore(path);
             std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
             // Leaves the first 4096 bytes alone and overwrites the next 12288, so the header
             // still looks valid and the damage has to be found deeper in the file.
             file.seekp(4096);
             file << std::string(3 * 4096, '\xa5');
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        auto path = folder / Preferences::FileName;
        c.damage(path);
        // Read before opening, because opening moves the damaged file away. The copy set aside
        // must match it byte for byte.
        std::string damagedBytes = ReadAll(path);

        testing::internal::CaptureStderr();
        auto store = OpenOrFail(path);
        std::string notices = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(store);
        EXPECT_FALSE(store->HasKey("k1"));
        EXPECT_FALSE(store->GetString("k0").has_value());
        // One line break means one notice, however many problems were met while opening.
        EXPECT_EQ(std::count(notices.begin(), notices.end(), '\n'), 1) << notices;
        EXPECT_NE(notices.find("damaged"), std::string::npos) << notices;

        auto aside = SetAsideNames(folder);
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(ReadAll(folder / aside[0]), damagedBytes);

        // The fresh store works and is not reported again.
        ASSERT_TRUE(store->SetString("after", "ok").IsOk());
        // Closes the store first, so that the second open really reads the file again.
        store.reset();
        testing::internal::CaptureStderr();
        store = OpenOrFail(path);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        ASSERT_TRUE(store);
        EXPECT_EQ(store->GetString("after"), "ok");
        // Still the one from the first open: a healthy store must not be set aside.
        EXPECT_EQ(SetAsideNames(folder).size(), 1u);
    }
}

TEST(Preferences, InstanceIsInMemoryUntilOpenedAndKeepsItsStoreWhenOpenFails) {
    // Drops whatever an earlier test in the same process left in the shared instance.
    Preferences::CloseInstance();
    ASSERT_TRUE(Preferences::Instance().SetString("memory", "yes").IsOk());
    EXPECT_TRUE(Preferences::Instance().Path().empty());

    TempFolder folder;
    auto failed = Preferences::Open(folder / "missing-folder" / Preferences::FileName);
    EXPECT_FALSE(failed.IsOk());
    // The failed open must not have replaced or emptied the store in use.
    EXPECT_EQ(Preferences::Instance().GetString("memory"), "yes");

    ASSERT_TRUE(Preferences::Open(folder / Preferences::FileName).IsOk());
    EXPECT_EQ(Preferences::Instance().Path(), folder / Preferences::FileName);
    // Opening a file switches to that file's contents; values held in memory are not carried over.
    EXPECT_FALSE(Preferences::Instance().HasKey("memory"));
    Preferences::CloseInstance();
    EXPECT_TRUE(Preferences::Instance().Path().empty());
}

TEST(Preferences, ADiskThatRefusesWritesKeepsTheSettingsInMemoryForTheRun) {
    struct Case {
        const char* name;
        bool storedBefore;
        // Returns whether the disk now refuses writes, so a setup that did not work fails the test
        // instead of passing for the wrong reason.
        std::function<bool(SmallDisk&, const std::filesystem::path&)> refuseWrites;
        const char* cause;
    };
    auto fill = [](SmallDisk&, const std::filesystem::path& folder) {
        FillDisk(folder);
        return true;
    };
    auto lock = [](SmallDisk& disk, const std::filesystem::path&) { return disk.MakeReadOnly(); };
    const Case cases[] = {
        {"full disk", true, fill, "No space left on device"},
        {"full disk, nothing stored yet", false, fill, "No space left on device"},
        {"read-only disk", true, lock, "Read-only file system"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const auto data = folder / "data";
        // 256 << 10 is 262144 bytes, small enough to fill quickly. A separate file system keeps
        // the filling and the read-only switch away from the rest of the machine.
        SmallDisk disk(data, 256 << 10);
        if (!disk.Mounted()) GTEST_SKIP() << "needs a file system of its own (run as root)";
        const auto path = data / Preferences::FileName;
        if (c.storedBefore) {
            auto store = OpenOrFail(path);
            ASSERT_TRUE(store);
            // Stored while the disk still takes writes, so the fallback has something to read back
            // later.
            ASSERT_TRUE(store->SetString("LOGIN_ACCID", "kept").IsOk());
        }
        const std::string storedBytes = ReadAll(path);
        ASSERT_TRUE(c.refuseWrites(disk, data));
        // Listed after the refusal is set up, because filling the disk adds a "filler" file that
        // belongs in the expected names.
        const auto namesBefore = FileNames(data);

        Preferences::CloseInstance();
        auto opened = Preferences::OpenOrKeepInMemory(path);
        // Reports an error although the settings remain usable, so the caller can tell the user.
        // The message must name the folder and the system's cause, all on one line.
        ASSERT_FALSE(opened.IsOk());
        EXPECT_NE(opened.Error().find(data.string()), std::string::npos) << opened.Error();
        EXPECT_NE(opened.Error().find(c.cause), std::string::npos) << opened.Error();
        EXPECT_EQ(opened.Error().find('\n'), std::string::npos) << opened.Error();

        auto& store = Preferences::Instance();
        // An empty path marks the instance as in memory. It still begins with what the file held,
        // or with no value where nothing was stored.
        EXPECT_TRUE(store.Path().empty());
        EXPECT_EQ(store.GetString("LOGIN_ACCID"), c.storedBefore ? std::optional<std::string>("kept") : std::nullopt);
        ASSERT_TRUE(store.SetString("LOGIN_ACCID", "changed in this run").IsOk());
        EXPECT_EQ(store.GetString("LOGIN_ACCID"), "changed in this run");
        Preferences::CloseInstance();

        // The change made in this run stayed in memory: the stored bytes are the same, and no
        // journal, log or set-aside copy has appeared beside them.
        EXPECT_EQ(ReadAll(path), storedBytes);
        EXPECT_EQ(FileNames(data), namesBefore);
    }
}
