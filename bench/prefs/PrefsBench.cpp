// Settings store against the sqlite3 C API doing the same work on the same disk, in one run:
// - a durable write of one entry (flushed before it returns) against a prepared INSERT OR REPLACE
//   in its own transaction, same table, WAL with synchronous=FULL;
// - a checked setting write (value, MD5 check entry and key index in one transaction) against
//   BEGIN IMMEDIATE, three INSERT OR REPLACE and COMMIT, with the same MD5 (and, for comparison,
//   the three entries as three separate durable writes, as settings were written before);
// - the matching reads (one look-up; three look-ups and the MD5).
// Every figure is wall time per operation: the two sides run in short alternating blocks, so both
// meet the same disk and the same load on a shared machine, and the median block counts. The store lives in --dir
// (default SONGS_BENCH_DIR, else the working folder) so that flushes reach a real disk, not tmpfs.

#include "BuildSettings.h"
#include "app/ConfigPlayerPrefs.h"
#include "engine/storage/Preferences.h"

#include <CLI/CLI.hpp>
#include <openssl/evp.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {
class BenchFolder {
public:
    explicit BenchFolder(const fs::path& base) {
        std::string pattern = (base / "prefs-bench-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~BenchFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

// The peer: the same table and the same durability settings as the store, through the C API alone.
class PlainSqlite {
public:
    explicit PlainSqlite(const fs::path& file) {
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        sqlite3_exec(db,
                     "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                     "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value NOT NULL)",
                     nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO prefs(key, kind, value) VALUES(?1, ?2, ?3)", -1, &insert, nullptr);
        sqlite3_prepare_v2(db, "SELECT kind, value FROM prefs WHERE key = ?1", -1, &select, nullptr);
    }
    ~PlainSqlite() {
        sqlite3_finalize(insert);
        sqlite3_finalize(select);
        sqlite3_close(db);
    }
    bool Ok() const { return db && insert && select; }

    bool Put(const std::string& key, int kind, const std::string& text) {
        sqlite3_bind_text(insert, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_int(insert, 2, kind);
        sqlite3_bind_text(insert, 3, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
        return Step(insert) == SQLITE_DONE;
    }
    bool Put(const std::string& key, int kind, int value) {
        sqlite3_bind_text(insert, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_int(insert, 2, kind);
        sqlite3_bind_int(insert, 3, value);
        return Step(insert) == SQLITE_DONE;
    }
    std::string Get(const std::string& key) {
        sqlite3_bind_text(select, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        std::string text;
        if (sqlite3_step(select) == SQLITE_ROW)
            text.assign(reinterpret_cast<const char*>(sqlite3_column_text(select, 1)),
                        static_cast<std::size_t>(sqlite3_column_bytes(select, 1)));
        sqlite3_reset(select);
        return text;
    }
    bool Exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

private:
    static int Step(sqlite3_stmt* statement) {
        int code = sqlite3_step(statement);
        sqlite3_reset(statement);
        return code;
    }
    sqlite3* db = nullptr;
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* select = nullptr;
};

std::string Md5Hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(text.data(), text.size(), digest, &size, EVP_md5(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < size; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

// The text the settings check digests, built as the documented stored form says.
std::string CheckText(int keyIndex, const std::string& value) {
    return std::string("string_") + BuildSettings::PrefsPrivateKey + "_" + BuildSettings::PrefsSecretKeys[keyIndex] +
           "_" + value;
}

// One operation of each side. Writes get a new value every time: SQLite skips the flush of a
// write that changes no byte, which would measure nothing.
struct Pair {
    std::function<void()> ours, peer;
};

struct Figures {
    double ours = 0, peer = 0;  // microseconds of wall time per operation
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double MicrosecondsEach(const std::function<void()>& work, int count) {
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) work();
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / count;
}

// `blocks` blocks of `count` operations per side, alternating which side goes first.
Figures Measure(const Pair& pair, int count, int blocks) {
    std::vector<double> ours, peer;
    for (int block = 0; block < blocks; ++block) {
        if (block % 2 == 0) {
            ours.push_back(MicrosecondsEach(pair.ours, count));
            peer.push_back(MicrosecondsEach(pair.peer, count));
        } else {
            peer.push_back(MicrosecondsEach(pair.peer, count));
            ours.push_back(MicrosecondsEach(pair.ours, count));
        }
    }
    return {Median(ours), Median(peer)};
}

void Print(const char* what, Figures figures) {
    std::printf("%-34s %10.2f us %10.2f us %8.2f\n", what, figures.ours, figures.peer, figures.ours / figures.peer);
}

bool failed = false;
void Check(bool ok, const char* what) {
    if (!ok && !failed) std::fprintf(stderr, "%s failed\n", what);
    failed = failed || !ok;
}
}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Settings store against the sqlite3 C API, wall time per operation"};
    const char* chosen = std::getenv("SONGS_BENCH_DIR");
    std::string dir = chosen ? chosen : fs::current_path().string();
    int writes = 1;
    int reads = 200;
    int blocks = 301;
    app.add_option("--dir", dir, "Folder on the disk to measure (default SONGS_BENCH_DIR, else the working folder)");
    app.add_option("--writes", writes, "Durable writes per block")->check(CLI::PositiveNumber);
    app.add_option("--reads", reads, "Reads per block")->check(CLI::PositiveNumber);
    app.add_option("--blocks", blocks, "Blocks per side and figure, alternating which side goes first")
        ->check(CLI::PositiveNumber);
    CLI11_PARSE(app, argc, argv);

    BenchFolder folder{fs::path(dir)};
    auto opened = Preferences::Open(folder.path / Preferences::FileName);
    if (!opened) {
        std::fprintf(stderr, "%s\n", opened.Error().c_str());
        return 1;
    }
    Preferences& store = Preferences::Instance();
    PlainSqlite peer(folder.path / "peer.sqlite");
    if (!peer.Ok()) {
        std::fprintf(stderr, "the peer database cannot be opened in %s\n", folder.path.c_str());
        return 1;
    }

    int ourCount = 0, peerCount = 0;
    auto account = [](int n) { return "account-" + std::to_string(n); };
    const Pair durableWrite{
        [&] { Check(store.SetInt("counter", ++ourCount).IsOk(), "store write"); },
        [&] { Check(peer.Put("counter", 1, ++peerCount), "peer write"); },
    };
    const Pair checkedWrite{
        [&] { ConfigPlayerPrefs::setString(CONFIGIDX::LOGIN_ACCID, account(++ourCount)); },
        [&] {
            const std::string value = account(++peerCount);
            const int index = peerCount % ConfigPlayerPrefs::SecretKeyCount;
            bool ok = peer.Exec("BEGIN IMMEDIATE") && peer.Put("LOGIN_ACCID", 0, value) &&
                      peer.Put("LOGIN_ACCID_encryption_check", 0, Md5Hex(CheckText(index, value))) &&
                      peer.Put("LOGIN_ACCID_used_key", 1, index) && peer.Exec("COMMIT");
            Check(ok, "peer setting write");
        },
    };
    // What a setting cost while its three entries were separate writes, for comparison.
    const Pair separateWrites{
        [&] {
            const int index = ++ourCount % ConfigPlayerPrefs::SecretKeyCount;
            Check(store.SetString("LOGIN_ACCID", account(ourCount)).IsOk() &&
                      store.SetString("LOGIN_ACCID_encryption_check", Md5Hex(CheckText(index, account(ourCount)))).IsOk() &&
                      store.SetInt("LOGIN_ACCID_used_key", index).IsOk(),
                  "store writes");
        },
        [&] {
            const int index = ++peerCount % ConfigPlayerPrefs::SecretKeyCount;
            Check(peer.Put("LOGIN_ACCID", 0, account(peerCount)) &&
                      peer.Put("LOGIN_ACCID_encryption_check", 0, Md5Hex(CheckText(index, account(peerCount)))) &&
                      peer.Put("LOGIN_ACCID_used_key", 1, index),
                  "peer writes");
        },
    };
    const Pair read{
        [&] { Check(store.GetString("LOGIN_ACCID").has_value(), "store read"); },
        [&] { Check(!peer.Get("LOGIN_ACCID").empty(), "peer read"); },
    };
    const Pair checkedRead{
        [&] { Check(!ConfigPlayerPrefs::getString(CONFIGIDX::LOGIN_ACCID).empty(), "setting read"); },
        [&] {
            std::string value = peer.Get("LOGIN_ACCID");
            int index = std::atoi(peer.Get("LOGIN_ACCID_used_key").c_str());
            Check(peer.Get("LOGIN_ACCID_encryption_check") == Md5Hex(CheckText(index, value)), "peer setting read");
        },
    };

    std::printf("settings store in %s: wall time per operation, median of %d alternating blocks\n",
                folder.path.c_str(), blocks);
    std::printf("%-34s %13s %13s %8s\n", "", "songs", "sqlite3 C API", "ratio");
    Print("durable write, one entry", Measure(durableWrite, writes, blocks));
    Print("checked setting write (3 entries)", Measure(checkedWrite, writes, blocks));
    Print("3 entries as separate writes", Measure(separateWrites, writes, blocks));
    Print("read, one entry", Measure(read, reads, blocks));
    Print("checked setting read", Measure(checkedRead, reads, blocks));
    Preferences::CloseInstance();
    return failed ? 1 : 0;
}
