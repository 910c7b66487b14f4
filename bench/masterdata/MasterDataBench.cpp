// Master data against the reference tools, each measured as a whole fresh process on the same files
// in the same run, the two alternating so neither always runs on a warmer machine:
// - the first master-data load (what the application does once at start) vs the sqlite3 shell
//   printing the same three tables ("SELECT *", output to /dev/null); goal: at most 1.3 times the
//   shell's time and a peak resident size of at most 32 MiB;
// - the start-up's whole step, the MD5 check of the file before its load, vs md5sum of the file
//   and the shell's run added up (the two peers of the same pair);
// - MD5 of a large file vs md5sum, whose digest must equal ours; goal: at most 1.1 times, memory flat
//   (the hashing process's peak resident size must not grow with the file).
// The times are medians over the runs, the ratio the median of back-to-back pairs (ours / peer,
// below 1 is faster). Every child, ours and the peers alike, runs under /usr/bin/time, which gives
// its peak resident size: wait4's figure for a child spawned from here would be at least this
// process's own high-water mark (it is carried through the spawn), not the child's.

#include "masterdata/MasterData.h"
#include "masterdata/MasterTableSongs.h"

#include <CLI/CLI.hpp>
#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct ChildRun {
    bool ok = false;
    double seconds = 0;
    long peakKiB = 0;
    std::string output;  // the child's standard output, when captured
};

// Runs a program (argument vector, no shell) as a fresh process: its wall time from spawn to exit,
// its peak resident size, and its standard output (captured, or sent to /dev/null).
ChildRun RunChild(std::vector<std::string> args, bool captureOutput) {
    const fs::path peakFile = fs::temp_directory_path() / ("masterdata-bench-peak-" + std::to_string(::getpid()));
    args.insert(args.begin(), {"/usr/bin/time", "-f", "%M", "-o", peakFile.string()});
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int pipeEnds[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (captureOutput && ::pipe(pipeEnds) == 0) {
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    ChildRun run;
    auto start = Clock::now();
    pid_t pid = 0;
    int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (pipeEnds[1] >= 0) ::close(pipeEnds[1]);
    if (spawned == 0 && pipeEnds[0] >= 0) {
        char buffer[4096];
        for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) run.output.append(buffer, got);
    }
    if (pipeEnds[0] >= 0) ::close(pipeEnds[0]);
    if (spawned != 0) return run;
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);  // usage.ru_maxrss would be floored at ours
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::ifstream peak(peakFile);
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && (peak >> run.peakKiB);
    peak.close();
    fs::remove(peakFile);
    return run;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The median of the ratios of runs made back to back: a machine whose load drifts during the run
// moves both runs of a pair alike.
double PairedRatio(const std::vector<double>& ours, const std::vector<double>& peer) {
    std::vector<double> ratios;
    for (std::size_t i = 0; i < std::min(ours.size(), peer.size()); ++i) ratios.push_back(ours[i] / peer[i]);
    return Median(ratios);
}

long PeakResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

void MakeDatabase(const fs::path& path, int songs) {
    fs::remove(path);
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db,
                 "CREATE TABLE app_identification (app_identification_mid TEXT, identification_google TEXT,"
                 " identification_apple TEXT, google_play_uri TEXT, app_store_uri TEXT, use_app INTEGER,"
                 " beta_versions TEXT, prod_versions TEXT, beta_versions_google TEXT, prod_versions_google TEXT,"
                 " beta_versions_apple TEXT, prod_versions_apple TEXT);"
                 "CREATE TABLE songs (songs_mid INTEGER, file_name TEXT, name TEXT, category TEXT, release_date TEXT,"
                 " length TEXT, view_count INTEGER, customize TEXT);"
                 "CREATE TABLE ui_text (ui_text_mid TEXT, ko_kr TEXT, en_us TEXT, fr_fr TEXT, es_es TEXT, zh_cn TEXT);"
                 "BEGIN;"
                 "INSERT INTO app_identification VALUES ('Songs', 'com.example.songs', 'com.example.songs', 'https://g',"
                 " 'https://a', 1, '1.0;1.1', '1.0', '1.0', '1.0', '', '');"
                 "INSERT INTO app_identification VALUES ('Launcher', 'com.example.launcher', 'x', 'https://g', 'https://a',"
                 " 1, '2.0', '2.0', '', '', '', '');",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO songs VALUES (?, ?, ?, ?, ?, '3:25', ?, ?)", -1, &insert, nullptr);
    const char* categories[] = {"Animals", "Nursery", "Dance", "Lullaby", "Counting"};
    for (int i = 1; i <= songs; ++i) {
        std::string file = "song_file_" + std::to_string(i);
        std::string name = "The Song Number " + std::to_string(i) + " Sing Along";
        std::string date = "20" + std::to_string(10 + i % 14) + "-0" + std::to_string(1 + i % 9) + "-1" + std::to_string(i % 10);
        sqlite3_bind_int(insert, 1, i);
        sqlite3_bind_text(insert, 2, file.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 4, categories[i % 5], -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 5, date.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 6, i * 7 % 100000);
        sqlite3_bind_text(insert, 7, i % 50 == 0 ? "Picks" : "", -1, SQLITE_STATIC);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    for (int i = 0; i < 200; ++i) {
        std::string sql = "INSERT INTO ui_text VALUES ('KEY_" + std::to_string(i) +
                          "', '한국어 텍스트', 'English text', 'Texte', 'Texto', '中文文本');";
        sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    }
    sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

void MakeBigFile(const fs::path& path, std::uint64_t bytes) {
    if (fs::exists(path) && fs::file_size(path) == bytes) return;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::mt19937_64 random(42);
    std::vector<std::uint64_t> block(1 << 17);  // 1 MiB
    for (std::uint64_t written = 0; written < bytes; written += block.size() * 8) {
        for (auto& word : block) word = random();
        out.write(reinterpret_cast<const char*>(block.data()),
                  static_cast<std::streamsize>(std::min<std::uint64_t>(block.size() * 8, bytes - written)));
    }
}

// Child modes: the work one fresh process does, nothing else.
int LoadOnce(const fs::path& database, int songs) {
    Status status = MasterData::LoadFile(database);
    if (!status) {
        std::fprintf(stderr, "%s\n", status.Error().c_str());
        return 1;
    }
    const auto* dic = MasterTableSongs::GetDic();
    return dic && dic->Count() == static_cast<std::size_t>(songs) ? 0 : 1;
}

// What the start-up does: the file's MD5 (compared with the server's list), then the load.
int CheckAndLoadOnce(const fs::path& database, int songs) {
    const auto digest = MasterData::CalculateMD5FromFile(database);
    if (!digest) {
        std::fprintf(stderr, "%s\n", digest.Error().c_str());
        return 1;
    }
    return LoadOnce(database, songs);
}

// Prints the digest and the peak resident size before and after hashing, in KiB.
int HashOnce(const fs::path& file) {
    long before = PeakResidentKiB();
    auto digest = MasterData::CalculateMD5FromFile(file);
    long after = PeakResidentKiB();
    if (!digest) {
        std::fprintf(stderr, "%s\n", digest.Error().c_str());
        return 1;
    }
    std::printf("%s %ld %ld\n", digest.Value().c_str(), before, after);
    return 0;
}

struct Series {
    std::vector<double> seconds;
    long peakKiB = 0;
    bool ok = true;
    void Add(const ChildRun& run) {
        ok = ok && run.ok;
        seconds.push_back(run.seconds);
        peakKiB = std::max(peakKiB, run.peakKiB);
    }
};

bool CompareLoads(const std::string& self, const fs::path& database, int songs, int runs) {
    std::vector<std::string> ours = {self, "--load-once", database.string(), "--songs", std::to_string(songs)};
    std::vector<std::string> checked = {self, "--check-and-load-once", database.string(), "--songs", std::to_string(songs)};
    std::vector<std::string> shell = {"sqlite3", database.string(),
                                      "SELECT * FROM app_identification; SELECT * FROM songs; SELECT * FROM ui_text;"};
    std::vector<std::string> md5sum = {"md5sum", database.string()};
    Series load, peer, check, hash;
    std::vector<double> peerWithHash;
    for (int i = 0; i < runs; ++i) {
        // Alternating which one goes first, so neither always follows the other.
        if (i % 2 == 0) {
            load.Add(RunChild(ours, false));
            check.Add(RunChild(checked, false));
        }
        peer.Add(RunChild(shell, false));
        hash.Add(RunChild(md5sum, false));
        if (i % 2 == 1) {
            load.Add(RunChild(ours, false));
            check.Add(RunChild(checked, false));
        }
        peerWithHash.push_back(peer.seconds.back() + hash.seconds.back());
    }
    if (!load.ok || !check.ok) std::fprintf(stderr, "the load failed\n");
    if (!peer.ok || !hash.ok) std::fprintf(stderr, "sqlite3 or md5sum failed (are the sqlite3 and coreutils packages installed?)\n");
    if (!load.ok || !peer.ok || !check.ok || !hash.ok) return false;
    // The load's large blocks ask for huge pages; whether it gets them is the kernel's setting.
    std::string hugePages;
    std::getline(std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled"), hugePages);
    std::printf("transparent huge pages: %s\n", hugePages.empty() ? "unknown" : hugePages.c_str());
    const double ms = Median(load.seconds) * 1e3, peerMs = Median(peer.seconds) * 1e3;
    std::printf("first load of %d songs, fresh process (median of %d): %7.1f ms  sqlite3 shell: %7.1f ms  ours/peer %.2f (goal <= 1.3)\n",
                songs, runs, ms, peerMs, PairedRatio(load.seconds, peer.seconds));
    const double checkMs = Median(check.seconds) * 1e3, bothMs = Median(peerWithHash) * 1e3;
    std::printf("MD5 check then load, as the start-up does:       %7.1f ms  md5sum + shell: %6.1f ms  ours/peer %.2f (md5sum alone %.1f ms)\n",
                checkMs, bothMs, PairedRatio(check.seconds, peerWithHash), Median(hash.seconds) * 1e3);
    std::printf("peak resident size of the load: %6.1f MiB, with the check %6.1f MiB  sqlite3 shell: %6.1f MiB  md5sum: %6.1f MiB  (goal <= 32 MiB; each under /usr/bin/time)\n",
                load.peakKiB / 1024.0, check.peakKiB / 1024.0, peer.peakKiB / 1024.0, hash.peakKiB / 1024.0);
    return true;
}

bool CompareDigests(const std::string& self, const fs::path& big, int mib, int runs) {
    Series ours, peer;
    long growthKiB = 0;
    bool same = true;
    for (int i = 0; i < runs; ++i) {
        ChildRun tool, run;
        if (i % 2 == 1) tool = RunChild({"md5sum", big.string()}, true);
        run = RunChild({self, "--hash-once", big.string()}, true);
        if (i % 2 == 0) tool = RunChild({"md5sum", big.string()}, true);
        ours.Add(run);
        peer.Add(tool);
        char digest[33] = {};
        long before = 0, after = 0;
        if (!run.ok || std::sscanf(run.output.c_str(), "%32s %ld %ld", digest, &before, &after) != 3) return false;
        growthKiB = std::max(growthKiB, after - before);
        same = same && tool.ok && tool.output.substr(0, 32) == digest;
    }
    if (!ours.ok || !peer.ok || !same) {
        std::fprintf(stderr, "hashing failed or the digests differ from md5sum's\n");
        return false;
    }
    double ms = Median(ours.seconds) * 1e3, peerMs = Median(peer.seconds) * 1e3;
    std::printf("MD5 of %d MiB, fresh process (median of %d):        %7.1f ms  md5sum:        %7.1f ms  ours/peer %.2f (goal <= 1.1), digests equal\n",
                mib, runs, ms, peerMs, PairedRatio(ours.seconds, peer.seconds));
    std::printf("peak resident size while hashing: +%ld KiB over the process before hashing  md5sum: %6.1f MiB in all\n",
                growthKiB, peer.peakKiB / 1024.0);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"master data load and MD5 against sqlite3 and md5sum, each a fresh process"};
    fs::path folder = fs::current_path() / "masterdata-bench";
    int songs = 100000;
    int md5Mib = 1024;
    int runs = 15;
    fs::path loadOnce, checkAndLoadOnce, hashOnce;
    app.add_option("--dir", folder, "Folder for the generated files");
    app.add_option("--songs", songs, "Songs in the generated master database");
    app.add_option("--md5-mib", md5Mib, "Size of the file to hash in MiB (0 skips)");
    app.add_option("--runs", runs, "Fresh processes per program and measurement (the median counts)");
    app.add_option("--load-once", loadOnce, "Child mode: load this master database once and exit")->group("");
    app.add_option("--check-and-load-once", checkAndLoadOnce, "Child mode: MD5 of this master database, then its load")->group("");
    app.add_option("--hash-once", hashOnce, "Child mode: hash this file once, print digest and peak sizes")->group("");
    CLI11_PARSE(app, argc, argv);
    if (!loadOnce.empty()) return LoadOnce(loadOnce, songs);
    if (!checkAndLoadOnce.empty()) return CheckAndLoadOnce(checkAndLoadOnce, songs);
    if (!hashOnce.empty()) return HashOnce(hashOnce);

    const std::string self = fs::canonical("/proc/self/exe").string();
    fs::create_directories(folder);
    fs::path database = folder / "master_data_bench.bytes";
    MakeDatabase(database, songs);
    if (!CompareLoads(self, database, songs, runs)) return 1;
    if (md5Mib > 0) {
        fs::path big = folder / "md5-input.bin";
        MakeBigFile(big, static_cast<std::uint64_t>(md5Mib) << 20);
        if (!CompareDigests(self, big, md5Mib, std::max(3, runs / 2))) return 1;
    }
    return 0;
}
