// Opening a stored bundle as the application does, beside `xxhsum -H2` of the same file.
//
// The first opening of a stored bundle in a run reads the whole file once through its XXH3-128 (a
// copy torn by a power cut is found so), then the archive's directory; later openings in the run
// read only the directory. So the first opening should take about what reading the file once
// takes, which is what `xxhsum -H2` does; its digest must equal the bundle's hash.
//
// Every run writes fresh bundles into a new folder under TMPDIR and removes it at the end. Each
// round measures, in turn: our first opening with the file dropped from the page cache, xxhsum
// likewise, then both again with the file in the page cache; later openings are timed after the
// first round, and one more first opening is stepped once per 60 Hz frame as the running
// application does it. xxhsum is a process timed from spawn to exit, so ours is too: this program
// started again to open the file once (its own start counts as xxhsum's does); the same opening
// as a call in this process is printed beside it. Medians over the rounds are printed with the
// ratio to the peer.
//
// Usage: bundle_open_bench [--rounds N] [--later N] [MiB ...]   (defaults: 5, 50, 2 200)
#include "engine/assets/BundleWriter.h"
#include "engine/assets/StoredBundleOpening.h"
#include "engine/assets/Xxh3.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {
double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

[[noreturn]] void Die(const std::string& message) {
    std::fprintf(stderr, "bundle_open_bench: %s\n", message.c_str());
    std::exit(1);
}

// A new folder of this run's own under TMPDIR: nothing a former run left is reused.
fs::path FreshFolder() {
    std::random_device seed;
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path folder = fs::temp_directory_path() / ("songs-bundle-open-bench-" + std::to_string(seed()));
        std::error_code error;
        if (fs::create_directory(folder, error)) return folder;
    }
    Die("cannot make a folder under " + fs::temp_directory_path().string());
}

// A song bundle as the pipeline makes one: the video stored uncompressed, and a text.
fs::path WriteBundle(const fs::path& folder, std::size_t videoBytes) {
    const fs::path video = folder / "song.mp4";
    {
        std::ofstream out(video, std::ios::binary);
        std::mt19937_64 random(videoBytes);
        std::vector<std::uint64_t> block(1 << 17);
        for (std::size_t written = 0; written < videoBytes; written += block.size() * 8) {
            for (auto& word : block) word = random();
            out.write(reinterpret_cast<const char*>(block.data()),
                      static_cast<std::streamsize>(std::min(block.size() * 8, videoBytes - written)));
        }
    }
    const fs::path bundle = folder / ("song_" + std::to_string(videoBytes >> 20));
    if (!BundleWriter::Write(bundle, {{"song.mp4", video, std::nullopt}, {"notes.txt", {}, std::string("notes")}}))
        Die("cannot write " + bundle.string());
    fs::remove(video);
    return bundle;
}

// Written back and dropped from the page cache, so the next read comes from the disk.
bool DropFromPageCache(const fs::path& file) {
    const int fd = open(file.c_str(), O_RDONLY);
    if (fd < 0) return false;
    const bool dropped = fdatasync(fd) == 0 && posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
    close(fd);
    return dropped;
}

// What the application does to open a stored song: open (checked as the run's first opening
// requires), then find the clip and read its first bytes, as the player does.
double OpenOnce(const fs::path& file, const std::string& hash) {
    const auto start = Clock::now();
    auto opening = StoredBundleOpening::Start(file, hash);
    while (!opening->Step()) {
    }
    if (!opening->GetBundle()) Die(opening->Error());
    auto clip = opening->GetBundle()->LoadVideoClip("song");
    if (!clip) Die(clip.Error());
    char header[64];
    std::ifstream in(clip.Value().filePath, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(clip.Value().offset));
    in.read(header, sizeof header);
    if (in.gcount() != sizeof header) Die("cannot read the clip of " + file.string());
    return MillisecondsSince(start);
}

// The first opening as the running application steps it: one step per 60 Hz frame, the check
// reading on its own thread meanwhile. Gives the frames it took and the wall time.
std::pair<int, double> OpenFrameDriven(const fs::path& file, const std::string& hash) {
    const auto start = Clock::now();
    const auto frame = std::chrono::nanoseconds(1'000'000'000 / 60);
    auto opening = StoredBundleOpening::Start(file, hash);
    int frames = 1;
    for (auto tick = start + frame; !opening->Step(); tick += frame, ++frames) std::this_thread::sleep_until(tick);
    if (!opening->GetBundle()) Die(opening->Error());
    return {frames, MillisecondsSince(start)};
}

// Spawn to exit of `args`, its output sent to `output`; negative when it failed.
double SpawnedMs(std::vector<std::string> args, const fs::path& output) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const auto start = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    const double elapsed = MillisecondsSince(start);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? elapsed : -1;
}

// Our first opening in a process of its own, as a new run of the application has it.
double OpenInOwnProcess(const fs::path& file, const std::string& hash, const fs::path& output) {
    const double ms = SpawnedMs({fs::canonical("/proc/self/exe").string(), "--open", file.string(), hash}, output);
    if (ms < 0) Die("the opening in a process of its own failed for " + file.string());
    return ms;
}

// `xxhsum -H2 file`, started with an argument vector; its digest must be the bundle's hash.
double XxhsumOnce(const fs::path& file, const std::string& hash, const fs::path& output) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);  // its progress display
    std::string program = "xxhsum", option = "-H2", path = file.string();
    std::vector<char*> argv = {program.data(), option.data(), path.data(), nullptr};
    const auto start = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) Die("cannot start xxhsum (Debian package xxhash)");
    int status = 0;
    waitpid(pid, &status, 0);
    const double elapsed = MillisecondsSince(start);
    std::ifstream in(output);
    std::string digest;
    in >> digest;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || digest != hash)
        Die("xxhsum gave \"" + digest + "\" for " + file.string() + ", not " + hash);
    return elapsed;
}

struct Figures {
    std::vector<double> ourCold, peerCold, ourWarm, peerWarm, later;
    std::vector<double> ourColdProcess, ourWarmProcess;  // in a process of their own, as xxhsum
    std::pair<int, double> frameDriven;
    bool dropped = true;
};

Figures Measure(const fs::path& file, const std::string& hash, const fs::path& output, int rounds, int later) {
    Figures figures;
    for (int round = 0; round < rounds; ++round) {
        StoredBundleOpening::ForgetVerified();  // a new run
        figures.dropped = DropFromPageCache(file) && figures.dropped;
        figures.ourCold.push_back(OpenOnce(file, hash));
        figures.dropped = DropFromPageCache(file) && figures.dropped;
        figures.peerCold.push_back(XxhsumOnce(file, hash, output));
        StoredBundleOpening::ForgetVerified();
        figures.ourWarm.push_back(OpenOnce(file, hash));
        figures.peerWarm.push_back(XxhsumOnce(file, hash, output));
        figures.dropped = DropFromPageCache(file) && figures.dropped;
        figures.ourColdProcess.push_back(OpenInOwnProcess(file, hash, output));
        figures.ourWarmProcess.push_back(OpenInOwnProcess(file, hash, output));
        if (round == 0)
            for (int i = 0; i < later; ++i) figures.later.push_back(OpenOnce(file, hash));
    }
    StoredBundleOpening::ForgetVerified();
    figures.dropped = DropFromPageCache(file) && figures.dropped;
    figures.frameDriven = OpenFrameDriven(file, hash);
    return figures;
}

void Report(std::size_t mib, std::uintmax_t bytes, const Figures& f) {
    const double mb = static_cast<double>(bytes) / 1e6;
    auto line = [mb](const char* what, double ours, double peer) {
        std::printf("  %-28s %9.2f ms (%6.0f MB/s)   xxhsum -H2 %9.2f ms (%6.0f MB/s)   ratio ours/xxhsum %.2f\n", what,
                    ours, mb / ours * 1e3, peer, mb / peer * 1e3, ours / peer);
    };
    std::printf("bundle of a %zu MiB video (%ju bytes), medians of %zu rounds:\n", mib, bytes, f.ourCold.size());
    line(f.dropped ? "first open, from the disk:" : "first open (cache kept!):", Median(f.ourColdProcess), Median(f.peerCold));
    line("first open, page cache:", Median(f.ourWarmProcess), Median(f.peerWarm));
    std::printf("  %-28s %9.2f ms from the disk, %9.2f ms from the page cache (no process start)\n",
                "the same, a call in-process:", Median(f.ourCold), Median(f.ourWarm));
    std::printf("  %-28s %9.2f ms over %d frames at 60 Hz (from the disk)\n", "first open, frame-driven:",
                f.frameDriven.second, f.frameDriven.first);
    const double later = Median(f.later);
    std::printf("  %-28s %9.3f ms (median of %zu)   ratio later/first (page cache) %.4f\n", "later opens:", later,
                f.later.size(), later / Median(f.ourWarm));
}
}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--open") {
        OpenOnce(argv[2], argv[3]);
        return 0;
    }
    int rounds = 5, later = 50;
    std::vector<std::size_t> sizes;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--rounds" && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--later" && i + 1 < argc)
            later = std::max(1, std::atoi(argv[++i]));
        else if (!arg.empty() && std::isdigit(static_cast<unsigned char>(arg[0])))
            sizes.push_back(static_cast<std::size_t>(std::stoul(arg)));
        else
            Die("usage: bundle_open_bench [--rounds N] [--later N] [MiB ...]");
    }
    if (sizes.empty()) sizes = {2, 200};
    const fs::path folder = FreshFolder();
    for (std::size_t mib : sizes) {
        const fs::path bundle = WriteBundle(folder, mib << 20);
        auto hash = Xxh3::HashFile(bundle);
        if (!hash) Die(hash.Error());
        Report(mib, fs::file_size(bundle), Measure(bundle, hash.Value(), folder / "xxhsum.out", rounds, later));
        fs::remove(bundle);
    }
    fs::remove_all(folder);
    return 0;
}
