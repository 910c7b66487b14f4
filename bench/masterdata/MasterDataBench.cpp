// Master data against the reference tools, measured in one run on the same files:
// - loading a master database of many songs vs the sqlite3 shell printing the same three tables
//   ("SELECT *", output to /dev/null); goal: at most 1.5 times the shell's time;
// - MD5 of a large file vs md5sum; goal: at most 1.1 times, with memory flat (peak resident size
//   must not grow with the file).
// Best of several runs each, so a cold cache or a stray process does not decide.

#include "masterdata/MasterData.h"
#include "masterdata/MasterTableSongs.h"

#include <CLI/CLI.hpp>
#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double BestSeconds(int runs, const std::function<void()>& work) {
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        auto start = Clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

// Runs a program (argument vector, no shell) with its output sent to /dev/null.
int RunQuietly(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"master data load and MD5 against sqlite3 and md5sum"};
    fs::path folder = fs::current_path() / "masterdata-bench";
    int songs = 100000;
    int md5Mib = 1024;
    int runs = 5;
    app.add_option("--dir", folder, "Folder for the generated files");
    app.add_option("--songs", songs, "Songs in the generated master database");
    app.add_option("--md5-mib", md5Mib, "Size of the file to hash in MiB (0 skips)");
    app.add_option("--runs", runs, "Runs per measurement (the best counts)");
    CLI11_PARSE(app, argc, argv);
    fs::create_directories(folder);

    fs::path database = folder / "master_data_bench.bytes";
    MakeDatabase(database, songs);
    bool loaded = true;
    double load = BestSeconds(runs, [&] { loaded = loaded && MasterData::LoadFile(database).IsOk(); });
    if (!loaded || !MasterTableSongs::GetDic() || MasterTableSongs::GetDic()->Count() != static_cast<std::size_t>(songs)) {
        std::fprintf(stderr, "the load failed\n");
        return 1;
    }
    int shellStatus = 0;
    double shell = BestSeconds(runs, [&] {
        shellStatus |= RunQuietly({"sqlite3", database.string(),
                                   "SELECT * FROM app_identification; SELECT * FROM songs; SELECT * FROM ui_text;"});
    });
    if (shellStatus != 0) {
        std::fprintf(stderr, "sqlite3 failed (is the sqlite3 package installed?)\n");
        return 1;
    }
    std::printf("load of %d songs:   %8.1f ms   sqlite3 shell: %8.1f ms   ratio %.2f (goal <= 1.5)\n", songs, load * 1e3,
                shell * 1e3, load / shell);

    if (md5Mib > 0) {
        fs::path big = folder / "md5-input.bin";
        MakeBigFile(big, static_cast<std::uint64_t>(md5Mib) << 20);
        long before = PeakResidentKiB();
        int toolStatus = 0;
        double tool = BestSeconds(3, [&] { toolStatus |= RunQuietly({"md5sum", big.string()}); });
        bool hashed = true;
        double ours = BestSeconds(3, [&] { hashed = hashed && MasterData::CalculateMD5FromFile(big).IsOk(); });
        long after = PeakResidentKiB();
        if (toolStatus != 0 || !hashed) {
            std::fprintf(stderr, "hashing failed\n");
            return 1;
        }
        std::printf("MD5 of %d MiB:      %8.1f ms   md5sum:        %8.1f ms   ratio %.2f (goal <= 1.1)\n", md5Mib, ours * 1e3,
                    tool * 1e3, ours / tool);
        std::printf("peak resident size: %ld KiB before hashing, %ld KiB after (growth %ld KiB)\n", before, after, after - before);
    }
    return 0;
}
