// The song player in the real catalogue scene, each measurement in a fresh process of its own:
//
//     build/default/bench/video/player_bench [--rounds N] [--songs N] [--frames N]
//
//   - tap to first picture: a catalogue whose newest song is stored (a 3-minute 1920x1080 30 fps
//     H.264/AAC clip in its bundle, about 180 MB, made once beside the program) and was stored in
//     an earlier run, so its first opening reads the whole bundle through its hash. The tap goes
//     through the event system at the card's centre in the first frame the card can be pressed; the
//     clock runs from the frame that built the cards (and started the bundle's check and opening in
//     the background) to the end of the frame that drew the song's first picture. Frames run at 60 Hz
//     on the wall clock and draw into a 1280x720 offscreen screen, as a window run does. Each
//     round measures it with the bundle dropped from the page cache ("from disk") and in it.
//     Peers in the same round: `xxhsum -H2` of the bundle and `ffmpeg -threads 1` decoding the
//     clip's first picture, each a process timed from spawn to exit, and the two together (the same
//     work).
//   - the frame while the song plays over a catalogue of --songs songs (the catalogue hidden
//     under the player) against the frame of the same player with the catalogue switched off
//     altogether: what the hidden catalogue adds to the player's own conversion and drawing.

#include "app/AppManager.h"
#include "bundles/AssetDownloader.h"
#include "bundles/AssetbundleManager.h"
#include "bundles/CacheAssetbundleInfo.h"
#include "engine/assets/BundleCache.h"
#include "engine/assets/BundleManifest.h"
#include "engine/assets/BundleWriter.h"
#include "engine/assets/Xxh3.h"
#include "engine/automation/AutomationServer.h"
#include "engine/automation/PointerActions.h"
#include "engine/core/Engine.h"
#include "engine/core/FindObjects.h"
#include "engine/core/FrameWake.h"
#include "engine/core/Input.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/media/VideoImage.h"
#include "engine/media/VideoPlayer.h"
#include "engine/platform/Device.h"
#include "engine/platform/DeviceOverrides.h"
#include "engine/platform/Display.h"
#include "engine/platform/FontManager.h"
#include "engine/platform/Renderer.h"
#include "engine/storage/DataPaths.h"
#include "engine/widgets/Canvas.h"
#include "masterdata/AssetBundleManagerInitializer.h"
#include "masterdata/MasterData.h"
#include "masterdata/MasterDataLoader.h"
#include "scenes/CatalogueScene.h"
#include "songs/ThumbnailFactory.h"
#include "songs/VideoSetter.h"
#include "support/SyntheticSongs.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* songFile = "bigsong";
constexpr const char* songName = "Big Song";
constexpr const char* bundleUri = "http://127.0.0.1:9/bundles";  // never asked: the song is stored
constexpr auto frameTime = std::chrono::microseconds(16667);

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double Percentile(std::vector<double> values, int percent) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() * static_cast<std::size_t>(percent) / 100];
}

// Runs a program (an argument vector, no shell); its first output line lands in `line` when
// asked for. Returns the wall time from spawn to exit in ms, negative when it failed.
double Run(std::vector<std::string> args, std::string* line = nullptr) {
    const fs::path out = fs::temp_directory_path() / fmt::format("player-bench-{}.out", getpid());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, line ? out.c_str() : "/dev/null", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    const double ms = Ms(Clock::now() - start);
    if (line) {
        std::ifstream in(out);
        std::getline(in, *line);
        fs::remove(out);
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

// Written back and dropped from the page cache, so the next reader finds it on the disk.
bool DropFromCache(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY);
    if (fd < 0) return false;
    const bool dropped = ::fdatasync(fd) == 0 && ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
    ::close(fd);
    return dropped;
}

// ---- what is made once beside the program ----

struct Stored {
    fs::path clip;      // the song clip alone, for the peer
    fs::path data;      // the application's data folder, the bundle stored in its cache
    fs::path bundle;    // the stored bundle file
    std::string hash;   // its version
};

bool MakeClip(const fs::path& clip) {
    if (fs::exists(clip)) return true;
    std::printf("making %s (once, about a minute)...\n", clip.c_str());
    std::fflush(stdout);
    const fs::path partial = clip.string() + ".part.mp4";
    // As the content pipeline encodes a song: one keyframe a second (-g of the frame rate).
    const double made = Run({"ffmpeg", "-y", "-v", "error", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30:duration=180",
                             "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=180", "-c:v", "libx264",
                             "-preset", "veryfast", "-g", "30", "-pix_fmt", "yuv420p", "-b:v", "8M", "-threads", "4", "-c:a",
                             "aac", "-b:a", "128k", "-movflags", "+faststart", "-shortest", partial.string()});
    if (made < 0) return false;
    fs::rename(partial, clip);
    return true;
}

std::optional<Stored> MakeStoredSong(const fs::path& folder) {
    Stored stored;
    stored.clip = folder / "song-1080p-3min-8M.mp4";
    if (!MakeClip(stored.clip)) return std::nullopt;
    stored.data = folder / (stored.clip.stem().string() + "-data");
    const fs::path hashFile = stored.data / "bundle-hash";
    const BundleCache cache(stored.data / "BundleCache");
    if (std::ifstream in(hashFile); in >> stored.hash) {
        if (auto path = cache.PathOf(std::string(bundleUri) + "/" + songFile, stored.hash); path && fs::exists(*path)) {
            stored.bundle = *path;
            return stored;
        }
    }
    fs::remove_all(stored.data);
    fs::create_directories(stored.data);
    const fs::path written = stored.data / "bundle.part";
    if (!BundleWriter::Write(written, {{std::string(songFile) + ".mp4", stored.clip, std::nullopt}})) return std::nullopt;
    auto hash = Xxh3::HashFile(written);
    if (!hash) return std::nullopt;
    stored.hash = hash.Value();
    if (!cache.Store(std::string(bundleUri) + "/" + songFile, stored.hash, written)) return std::nullopt;
    stored.bundle = cache.PathOf(std::string(bundleUri) + "/" + songFile, stored.hash).Value();
    std::ofstream(hashFile) << stored.hash;
    return stored;
}

// The master database: the stored song newest, then `songs - 1` others.
fs::path WriteDatabase(const fs::path& folder, int songs) {
    const fs::path path = folder / fmt::format("player-bench-{}-{}.bytes", getpid(), songs);
    SyntheticSongs::Write(path, songs, "3:00", SyntheticSongs::Song{songFile, songName, "2030-01-01"});
    return path;
}

// ---- the child: the catalogue scene as the running application has it ----

struct Scene {
    std::unique_ptr<Renderer> renderer;
    Clock::time_point loadStarted;  // the frame that built the cards and started the stored song's load
    VideoPlayer* player = nullptr;
    VideoImage* picture = nullptr;
    Canvas* playerCanvas = nullptr;
};

// A frame as a window run has it: the frame, drawn, then the rest of its 1/60 s waited away (a
// picture awaited from the decoder ends the wait when it comes, as in the application's loop).
// Returns the time the frame's work took.
Clock::duration PacedFrame() {
    const auto begin = Clock::now();
    Engine::RunFrame();
    const auto worked = Clock::now() - begin;
    FrameWake::WaitUntil(begin + frameTime);
    return worked;
}

std::string CardPath() { return fmt::format("Canvas/Scroll View/Content/{}", songName); }

// Builds the scene and runs frames until the stored song's card can be tapped.
bool BuildScene(Scene& scene, const fs::path& data, const std::string& hash, const fs::path& database) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    Engine::Reset();
    Time::SetFixedStep(std::nullopt);
    scene.renderer = Renderer::CreateOffscreen(1280, 720);
    (void)scene.renderer->Fonts().AddDefaultFonts();
    Display::Set(scene.renderer.get(), nullptr);
    Engine::AddHook(FramePhase::Render, [] { Display::DrawFrame(); });
    DeviceOverrides::SetReachability(NetworkReachability::ReachableViaLocalAreaNetwork);
    if (!DataPaths::SetDataFolder(data)) return false;
    Device::SetStorageFolder(data);
    if (Status loaded = MasterData::LoadFile(database); !loaded) {
        std::fprintf(stderr, "%s\n", loaded.Error().c_str());
        return false;
    }
    MasterDataLoader::IsLoaded = true;

    // The bundle manager as after its start: the manifest arrived, naming the stored version.
    auto& manager = SceneObject::Create("AssetBundleManagaer").AddComponent<AssetbundleManager>();
    manager.useAssetbundle = true;
    manager.assetbundleInfo = std::make_shared<CacheAssetbundleInfo>();
    manager.assetBundleUri = bundleUri;
    auto manifest = std::make_shared<BundleManifest>();
    manifest->Add(songFile, hash, {});
    manager.assetBundleManifest = manifest;
    manager.initialized = true;
    auto& initializer = SceneObject::Create("AssetBundleManagerInitializer");
    initializer.AddComponent<AssetBundleManagerInitializer>().Initialize(true);
    SceneObject::Destroy(&initializer);
    auto& appManager = SceneObject::Create("AppManager").AddComponent<AppManager>();
    appManager.SetEnabled(false);  // no login: the scene alone

    CatalogueScene::Build();
    scene.loadStarted = Clock::now();
    PacedFrame();  // the factory builds the cards; a stored song's card starts loading its bundle
    FindObjectOfType<ThumbnailFactory>()->SetActiveAllThumbnails(true);
    const auto limit = Clock::now() + std::chrono::seconds(20);
    while (!PointerActions::Find(CardPath()) && Clock::now() < limit) PacedFrame();
    scene.player = FindObjectOfType<VideoPlayer>(IncludeInactive::Yes);
    scene.picture = scene.player ? scene.player->GetComponent<VideoImage>() : nullptr;
    SceneObject* playerRoot = AutomationServer::FindByPath("PlayerCanvas");
    scene.playerCanvas = playerRoot ? playerRoot->GetComponent<Canvas>() : nullptr;
    return scene.player && scene.picture && scene.playerCanvas;
}

bool PictureOnScreen(const Scene& scene) { return scene.playerCanvas->IsEnabled() && scene.picture->Conversions() > 0; }

// Taps the stored song's card; the time from the frame that applies the release (or, with
// `fromLoadStart`, from the frame that started the bundle's check and opening, so all of it counts)
// to the end of the frame that drew its first picture, or negative when it never came.
double TapToFirstPicture(Scene& scene, bool fromLoadStart = false) {
    auto card = PointerActions::Find(CardPath());
    if (!card) {
        std::fprintf(stderr, "%s\n", card.Error().c_str());
        return -1;
    }
    Input::PointerDown(card.Value().x, card.Value().y);
    PacedFrame();
    Input::PointerUp(card.Value().x, card.Value().y);
    const auto tapped = Clock::now();
    const auto limit = tapped + std::chrono::seconds(20);
    while (Clock::now() < limit) {
        const auto begin = Clock::now();
        Engine::RunFrame();
        if (PictureOnScreen(scene)) return Ms(Clock::now() - (fromLoadStart ? scene.loadStarted : tapped));
        FrameWake::WaitUntil(begin + frameTime);
    }
    return -1;
}

double ThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Work and main-thread CPU of paced frames, gathered over several blocks: medians and p90 of the work.
struct FrameCost {
    std::vector<double> work;
    double cpuMs = 0;
    std::uint64_t conversions = 0;

    void Measure(const Scene& scene, int frames) {
        const std::uint64_t convertedBefore = scene.picture->Conversions();
        const double cpuBefore = ThreadCpuMs();
        for (int i = 0; i < frames; ++i) work.push_back(Ms(PacedFrame()));
        cpuMs += ThreadCpuMs() - cpuBefore;
        conversions += scene.picture->Conversions() - convertedBefore;
    }
    double Median() const { return ::Median(work); }
    double P90() const { return Percentile(work, 90); }
    double CpuPerFrame() const { return work.empty() ? 0 : cpuMs / static_cast<double>(work.size()); }
};

// Frames until the stored song's bundle is loaded (checked and opened) and the queue is idle.
bool WaitUntilLoaded() {
    const auto limit = Clock::now() + std::chrono::seconds(20);
    while (!(AssetbundleManager::IsLoadedBundle(songFile) && !AssetDownloader::IsDownloading()))
        if (PacedFrame(); Clock::now() > limit) return false;
    return true;
}

// `atOnce`: the tap comes in the first frame the card can be pressed, while the catalogue's
// background load of the stored song still runs; otherwise once that load has ended.
int TapChild(const fs::path& data, const std::string& hash, const fs::path& database, bool atOnce) {
    Scene scene;
    if (!BuildScene(scene, data, hash, database)) return 1;
    if (!atOnce && !WaitUntilLoaded()) return 1;
    const double ms = TapToFirstPicture(scene, atOnce);
    if (ms < 0) return 1;
    std::printf("%.1f\n", ms);
    return 0;
}

int FramesChild(const fs::path& data, const std::string& hash, const fs::path& database, int frames) {
    Scene scene;
    if (!BuildScene(scene, data, hash, database)) return 1;
    if (!WaitUntilLoaded() || TapToFirstPicture(scene) < 0) return 1;
    for (int i = 0; i < 60; ++i) PacedFrame();  // playing steadily
    // Blocks over the hidden catalogue and of the player alone (the catalogue's canvas and cards
    // switched off altogether) take turns, so neither side gets the quieter moments of the run.
    SceneObject& catalogue = *AutomationServer::FindByPath("Canvas");
    SceneObject& factory = FindObjectOfType<ThumbnailFactory>()->Object();
    FrameCost hidden, alone;
    const int blocks = 3;
    for (int block = 0; block < 2 * blocks; ++block) {
        const bool catalogueOn = block % 2 == 0;
        catalogue.SetActive(catalogueOn);
        factory.SetActive(catalogueOn);
        for (int i = 0; i < 30; ++i) PacedFrame();
        (catalogueOn ? hidden : alone).Measure(scene, std::max(1, frames / blocks));
    }
    if (!scene.player->IsPlaying()) return 1;
    // Back to the catalogue, as the back button does: the frame that brings the row back.
    catalogue.SetActive(true);
    factory.SetActive(true);
    for (int i = 0; i < 30; ++i) PacedFrame();
    const auto back = Clock::now();
    FindObjectOfType<VideoSetter>()->SwitchVideo(false, true);
    Engine::RunFrame();
    const double backMs = Ms(Clock::now() - back);
    std::printf("%.3f %.3f %.3f %llu %.3f %.3f %.3f %llu %.3f %.3f\n", hidden.Median(), hidden.P90(), hidden.CpuPerFrame(),
                static_cast<unsigned long long>(hidden.conversions), alone.Median(), alone.P90(), alone.CpuPerFrame(),
                static_cast<unsigned long long>(alone.conversions), backMs, Ms(PacedFrame()));
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"the song player in the catalogue scene"};
    int rounds = 5, songs = 10000, frames = 300;
    std::string child, data, hash, database;
    app.add_option("--rounds", rounds);
    app.add_option("--songs", songs, "songs in the catalogue under the playing song");
    app.add_option("--frames", frames, "frames measured while playing");
    app.add_option("--child", child)->group("");
    app.add_option("--data", data)->group("");
    app.add_option("--hash", hash)->group("");
    app.add_option("--database", database)->group("");
    CLI11_PARSE(app, argc, argv);
    if (child == "tap" || child == "tap-loaded") return TapChild(data, hash, database, child == "tap");
    if (child == "frames") return FramesChild(data, hash, database, frames);

    const fs::path self = fs::canonical("/proc/self/exe");
    const auto stored = MakeStoredSong(self.parent_path());
    if (!stored) {
        std::fprintf(stderr, "cannot make the stored song (ffmpeg, a bundle)\n");
        return 1;
    }
    const fs::path folder = fs::temp_directory_path();
    const fs::path small = WriteDatabase(folder, 24);
    const fs::path large = WriteDatabase(folder, songs);
    const double mib = static_cast<double>(fs::file_size(stored->bundle)) / (1 << 20);

    auto ours = [&](const fs::path& db, const char* mode = "tap") {
        std::string line;
        Run({self.string(), "--child", mode, "--data", stored->data.string(), "--hash", stored->hash, "--database", db.string()},
            &line);
        return line.empty() ? -1.0 : std::atof(line.c_str());
    };
    auto xxhsum = [&] {
        std::string line;
        const double ms = Run({"xxhsum", "-H2", stored->bundle.string()}, &line);
        return line.find(stored->hash) == std::string::npos ? -1.0 : ms;
    };
    auto firstPicture = [&] {
        // One decoding thread: frame threading holds back the first picture until several are under way.
        return Run({"ffmpeg", "-v", "error", "-threads", "1", "-i", stored->clip.string(), "-frames:v", "1", "-f", "null", "-"});
    };
    // ffmpeg's own start-up (loading its libraries, registering codecs): one tiny picture.
    auto ffmpegStartUp = [&] {
        return Run({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "color=size=16x16:duration=0.04", "-frames:v", "1", "-f",
                    "null", "-"});
    };
    struct Side {
        std::vector<double> ours, xxhsum, ffmpeg, startUp, both;
    } disk, cached;
    std::vector<double> loaded;
    bool dropped = true;
    for (int round = 0; round < rounds; ++round) {
        for (Side* side : {&disk, &cached}) {
            const bool cold = side == &disk;
            auto prepare = [&] {
                if (cold) dropped = DropFromCache(stored->bundle) && DropFromCache(stored->clip) && dropped;
            };
            prepare();
            side->ours.push_back(ours(small));
            prepare();
            const double hashed = xxhsum();
            const double decoded = firstPicture();
            const double startUp = ffmpegStartUp();
            side->xxhsum.push_back(hashed);
            side->ffmpeg.push_back(decoded);
            side->startUp.push_back(startUp);
            side->both.push_back(hashed + decoded - startUp);
        }
        loaded.push_back(ours(small, "tap-loaded"));
    }
    fmt::print("start of the stored song's load (its check and opening), the tap in the first frame its card can be "
               "pressed, to its first picture ({:.0f} MiB bundle, 3 min 1920x1080 30 fps, its first opening in the run), "
               "medians of {} rounds:\n",
               mib, rounds);
    for (const Side* side : {&disk, &cached}) {
        const double us = Median(side->ours), peer = Median(side->both);
        fmt::print("  {:9}  ours {:6.1f} ms (goal <= 150)  peers: xxhsum -H2 {:6.1f} ms, ffmpeg -threads 1 first picture {:6.1f} ms "
                   "less its start-up {:5.1f} ms; check and first picture {:6.1f} ms; ours/peers {:4.2f}\n",
                   side == &disk ? "from disk" : "in cache", us, Median(side->xxhsum), Median(side->ffmpeg),
                   Median(side->startUp), peer, us / peer);
    }
    fmt::print("  tapped once the catalogue's background load of the stored song has ended: {:6.1f} ms\n", Median(loaded));
    if (!dropped) fmt::print("  (the page cache could not be dropped: \"from disk\" may have read from memory)\n");

    std::string line;
    Run({self.string(), "--child", "frames", "--data", stored->data.string(), "--hash", stored->hash, "--database",
         large.string(), "--frames", std::to_string(frames)},
        &line);
    double hiddenMedian = 0, hiddenP90 = 0, hiddenCpu = 0, aloneMedian = 0, aloneP90 = 0, aloneCpu = 0;
    double backMs = 0, catalogueMs = 0;
    unsigned long long hiddenConverted = 0, aloneConverted = 0;
    if (std::sscanf(line.c_str(), "%lf %lf %lf %llu %lf %lf %lf %llu %lf %lf", &hiddenMedian, &hiddenP90, &hiddenCpu,
                    &hiddenConverted, &aloneMedian, &aloneP90, &aloneCpu, &aloneConverted, &backMs, &catalogueMs) == 10) {
        fmt::print("frame while the song plays, {} frames each:\n", frames);
        fmt::print("  over {} hidden songs:    work median {:6.2f} ms p90 {:6.2f} ms, main-thread CPU {:6.2f} ms a frame, "
                   "{} pictures converted\n",
                   songs, hiddenMedian, hiddenP90, hiddenCpu, hiddenConverted);
        fmt::print("  the player alone:          work median {:6.2f} ms p90 {:6.2f} ms, main-thread CPU {:6.2f} ms a frame, "
                   "{} pictures converted\n",
                   aloneMedian, aloneP90, aloneCpu, aloneConverted);
        fmt::print("  hidden catalogue / player alone: work {:4.2f}, CPU {:4.2f} (goal <= 1)\n", hiddenMedian / aloneMedian,
                   hiddenCpu / aloneCpu);
        fmt::print("  back to the catalogue: the frame that brings the row back {:6.2f} ms, the catalogue's next frame "
                   "{:6.2f} ms\n",
                   backMs, catalogueMs);
    } else {
        fmt::print("frame while the song plays: the child did not run\n");
    }
    fs::remove(small);
    fs::remove(large);
    return 0;
}
