// Plays a 30 s 1920x1080 30 fps H.264/AAC clip through the engine's video player, drawn every
// frame into a 1280x720 screen at 60 frames a second, in a process of its own, and compares its CPU
// time and peak memory with peers given the same clip in the same run: mpv playing it in a
// 1280x720 window (under xvfb-run when there is no display), ffplay likewise, and ffmpeg decoding it
// to nothing.
//
//     build/default/bench/video/video_bench [--clip FILE]
//
// A second child of ours measures a seek to the middle (the first picture of the new place).
// The clip is encoded as the content pipeline encodes songs (a keyframe a second), made once with
// ffmpeg into the benchmark's folder and reused; a copy with ffmpeg's default keyframe spacing
// shows what that encoding saves a seek.

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/media/AudioSource.h"
#include "engine/media/VideoImage.h"
#include "engine/media/VideoPlayer.h"
#include "engine/platform/Display.h"
#include "engine/platform/Renderer.h"
#include "engine/widgets/Canvas.h"
#include "engine/widgets/RectTransform.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {
namespace fs = std::filesystem;

struct Usage {
    bool ok = false;
    double cpuSeconds = 0;
    double wallSeconds = 0;
    double peakMegabytes = 0;
};

// Runs a program (an argument vector, no shell) with its output thrown away.
Usage Run(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    Usage usage;
    if (spawned != 0) return usage;
    int status = 0;
    rusage used{};
    wait4(pid, &status, 0, &used);
    usage.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    usage.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    usage.cpuSeconds = static_cast<double>(used.ru_utime.tv_sec + used.ru_stime.tv_sec) +
                       static_cast<double>(used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e6;
    usage.peakMegabytes = static_cast<double>(used.ru_maxrss) / 1024.0;
    return usage;
}

// `keyframeEvery` in pictures: the frame rate, as the content pipeline encodes songs; 0 leaves
// ffmpeg's default (250, about 8 s).
bool MakeClip(const fs::path& clip, int keyframeEvery) {
    if (fs::exists(clip)) return true;
    std::printf("making %s (once)...\n", clip.c_str());
    std::fflush(stdout);
    const fs::path partial = clip.string() + ".part.mp4";
    std::vector<std::string> args{"ffmpeg", "-y", "-v", "error", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30:duration=30",
                                  "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=30", "-c:v", "libx264",
                                  "-preset", "veryfast", "-pix_fmt", "yuv420p", "-b:v", "8M", "-c:a", "aac", "-b:a", "128k",
                                  "-movflags", "+faststart", "-shortest", partial.string()};
    if (keyframeEvery > 0) args.insert(args.end() - 1, {"-g", std::to_string(keyframeEvery)});
    const Usage made = Run(args);
    if (!made.ok) return false;
    fs::rename(partial, clip);
    return true;
}

// A 1280x720 offscreen screen with the player filling it, on the wall clock, as a window run has it.
struct PlayerScreen {
    std::unique_ptr<Renderer> renderer;
    VideoImage* image = nullptr;
    VideoPlayer* player = nullptr;

    PlayerScreen() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        Engine::Reset();
        Time::SetFixedStep(std::nullopt);
        renderer = Renderer::CreateOffscreen(1280, 720);
        Display::Set(renderer.get(), nullptr);
        SceneObject& canvas = SceneObject::Create("Canvas");
        canvas.AddComponent<Canvas>();
        canvas.AddComponent<RectTransform>().Stretch();
        SceneObject& object = SceneObject::Create("Player", &canvas);
        object.AddComponent<RectTransform>().Stretch();
        image = &object.AddComponent<VideoImage>();
        auto& source = object.AddComponent<AudioSource>();
        source.playOnAwake = false;
        player = &object.AddComponent<VideoPlayer>();
        player->targetAudioSource = &source;
    }
};

// The child process: plays the clip as the running application does, and prints what it saw.
int Play(const fs::path& clip) {
    PlayerScreen screen;
    VideoImage& image = *screen.image;
    VideoPlayer& player = *screen.player;
    bool over = false;
    player.loopPointReached.Add([&](VideoPlayer*) { over = true; });
    player.errorReceived.Add([&](VideoPlayer*, const std::string& message) {
        std::fprintf(stderr, "error: %s\n", message.c_str());
        over = true;
    });
    player.SetClip(VideoClip{"bench", clip, 0, fs::file_size(clip)});

    const auto tapped = std::chrono::steady_clock::now();
    player.Play();
    double firstFrameMs = -1;
    std::vector<double> offsets;  // shown picture minus clock, at each new picture
    double lastShown = -1;  // by time: a new frame may reuse a freed one's address
    const auto frameTime = std::chrono::microseconds(16667);
    auto next = std::chrono::steady_clock::now();
    while (!over) {
        Engine::RunFrame();
        Display::DrawFrame();
        if (image.Shown() && image.Shown()->Seconds() != lastShown) {
            lastShown = image.Shown()->Seconds();
            if (firstFrameMs < 0)
                firstFrameMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - tapped).count();
            else
                offsets.push_back(std::abs(lastShown - player.Time()));
        }
        next += frameTime;
        std::this_thread::sleep_until(next);
    }
    std::sort(offsets.begin(), offsets.end());
    const double p99 = offsets.empty() ? 0 : offsets[offsets.size() * 99 / 100] * 1000;
    std::printf("%zu %.1f %.1f\n", offsets.size() + 1, firstFrameMs, p99);
    return 0;
}

// Another child: plays for a second, then seeks to the middle as the seek bar does, and prints how
// long the first picture of the new place took.
int Seek(const fs::path& clip) {
    PlayerScreen screen;
    VideoImage& image = *screen.image;
    VideoPlayer& player = *screen.player;
    player.SetClip(VideoClip{"bench", clip, 0, fs::file_size(clip)});
    player.Play();
    auto frame = [&] {
        Engine::RunFrame();
        Display::DrawFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    };
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (player.Time() < 1.0 && std::chrono::steady_clock::now() < limit) frame();
    const auto asked = std::chrono::steady_clock::now();
    player.SetTime(15.0);
    while (!(image.Shown() && image.Shown()->Seconds() >= 14.9) && std::chrono::steady_clock::now() < limit) frame();
    std::printf("%.1f\n", std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - asked).count());
    return 0;
}

// Runs this program as a child ("--play" or "--seek"), capturing its one output line.
Usage RunOurs(const char* self, const char* mode, const fs::path& clip, std::string& line) {
    const fs::path out = fs::temp_directory_path() / ("video-bench-" + std::to_string(getpid()));
    std::vector<std::string> args{self, mode, clip.string()};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    Usage usage;
    const int spawned = posix_spawn(&pid, self, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return usage;
    int status = 0;
    rusage used{};
    wait4(pid, &status, 0, &used);
    usage.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    usage.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    usage.cpuSeconds = static_cast<double>(used.ru_utime.tv_sec + used.ru_stime.tv_sec) +
                       static_cast<double>(used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e6;
    usage.peakMegabytes = static_cast<double>(used.ru_maxrss) / 1024.0;
    if (std::FILE* f = std::fopen(out.c_str(), "r")) {
        char text[256] = {};
        if (std::fgets(text, sizeof text, f)) line = text;
        std::fclose(f);
    }
    fs::remove(out);
    return usage;
}

void Print(const char* name, const Usage& u) {
    if (!u.ok) {
        std::printf("%-28s did not run\n", name);
        return;
    }
    std::printf("%-28s %7.2f CPU-s %7.2f s wall %8.1f MB peak\n", name, u.cpuSeconds, u.wallSeconds, u.peakMegabytes);
}
}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--play") == 0) return Play(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--seek") == 0) return Seek(argv[2]);
    fs::path clip = fs::path(argv[0]).parent_path() / "clip-1080p-30s-keyframe-1s.mp4";
    if (argc == 3 && std::strcmp(argv[1], "--clip") == 0) clip = argv[2];
    const fs::path defaultKeyframes = fs::path(argv[0]).parent_path() / "clip-1080p-30s.mp4";
    if (!MakeClip(clip, 30) || !MakeClip(defaultKeyframes, 0)) {
        std::fprintf(stderr, "cannot make the clip with ffmpeg\n");
        return 1;
    }
    const fs::path self = fs::canonical("/proc/self/exe");

    std::string line;
    const Usage ours = RunOurs(self.c_str(), "--play", clip, line);
    std::string seekLine, seekLineDefault;
    RunOurs(self.c_str(), "--seek", clip, seekLine);
    RunOurs(self.c_str(), "--seek", defaultKeyframes, seekLineDefault);
    std::vector<std::string> mpv{"mpv", "--no-config", "--vo=x11", "--hwdec=no", "--ao=null", "--geometry=1280x720",
                                 "--autofit=1280x720", "--really-quiet", clip.string()};
    // ffplay: SDL's window and its own sound path, the sound sent to SDL's null device.
    std::vector<std::string> ffplay{"env", "SDL_AUDIODRIVER=dummy", "ffplay", "-v", "error", "-autoexit", "-x", "1280",
                                    "-y", "720", clip.string()};
    for (auto* peer : {&mpv, &ffplay})
        if (!std::getenv("DISPLAY")) peer->insert(peer->begin(), {"xvfb-run", "-a", "-s", "-screen 0 1280x720x24"});
    const Usage mpvUsage = Run(mpv);
    const Usage ffplayUsage = Run(ffplay);
    const Usage decode = Run({"ffmpeg", "-v", "error", "-threads", "1", "-i", clip.string(), "-f", "null", "-"});

    std::printf("30 s 1920x1080 30 fps H.264/AAC (a keyframe a second), shown at 1280x720\n");
    Print("engine player (drawn)", ours);
    Print("mpv --vo=x11 --hwdec=no", mpvUsage);
    Print("ffplay", ffplayUsage);
    Print("ffmpeg -f null (1 thread)", decode);
    unsigned frames = 0;
    double firstMs = 0, p99 = 0;
    if (std::sscanf(line.c_str(), "%u %lf %lf", &frames, &firstMs, &p99) == 3)
        std::printf("pictures shown %u of 900, first picture after %.1f ms, picture to clock p99 %.1f ms\n", frames, firstMs, p99);
    if (!seekLine.empty())
        std::printf("seek to the middle: first picture after %.1f ms (goal <= 150; with ffmpeg's default keyframe spacing, "
                    "one every 250 pictures: %.1f ms)\n",
                    std::atof(seekLine.c_str()), std::atof(seekLineDefault.c_str()));
    if (ours.ok && mpvUsage.ok)
        std::printf("CPU ours/mpv %.2f, peak memory ours/mpv %.2f\n", ours.cpuSeconds / mpvUsage.cpuSeconds,
                    ours.peakMegabytes / mpvUsage.peakMegabytes);
    if (ours.ok && ffplayUsage.ok)
        std::printf("CPU ours/ffplay %.2f, peak memory ours/ffplay %.2f\n", ours.cpuSeconds / ffplayUsage.cpuSeconds,
                    ours.peakMegabytes / ffplayUsage.peakMegabytes);
    if (ours.ok && decode.ok) std::printf("CPU ours/bare decode %.2f\n", ours.cpuSeconds / decode.cpuSeconds);
    return ours.ok ? 0 : 1;
}
