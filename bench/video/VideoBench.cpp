// Plays a 30 s 1920x1080 30 fps H.264/AAC clip through the engine's video player, drawn into a
// 1280x720 window at 60 frames a second, in a process of its own, and compares its CPU time and peak
// memory with peers given the same clip in the same run and the same X server (an Xvfb of the
// benchmark's own when there is no display): mpv playing it in a 1280x720 window, ffplay likewise,
// and ffmpeg decoding it to nothing. Ours also plays it into an offscreen screen, named as such.
//
//     build/default/bench/video/video_bench [--rounds N] [--clip FILE] [--seek-only]
//
// Every contender runs once a round, the order turning by one each round; the medians count. Each
// run is timed by /usr/bin/time (CPU, and the peak resident size of that program alone), and the X
// server's CPU during the run is added to every contender that draws. A seek to the middle (the
// first picture of the new place) is measured on the clip and on a copy with ffmpeg's default
// keyframe spacing, against mpv's precise seek in the same window.

#include "engine/core/Engine.h"
#include "engine/core/FrameWake.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/media/AudioSource.h"
#include "engine/media/VideoImage.h"
#include "engine/media/VideoPlayer.h"
#include "engine/media/VideoDecoder.h"
#include "engine/platform/Display.h"
#include "engine/platform/PlatformLoop.h"
#include "engine/platform/Renderer.h"
#include "engine/widgets/Canvas.h"
#include "engine/widgets/RectTransform.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::vector<char*> Argv(std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return argv;
}

// Starts a program (no shell) with its output sent to `out` (or thrown away) and its errors thrown away.
pid_t Spawn(std::vector<std::string> args, const char* out = "/dev/null") {
    std::vector<char*> argv = Argv(args);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

bool Wait(pid_t pid) {
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The X server every contender that draws shows its window in: the display's own when there is one
// (its CPU then cannot be counted), else an Xvfb started here.
struct XServer {
    pid_t pid = -1;

    bool Start() {
        if (std::getenv("DISPLAY")) return true;
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) return false;
        std::vector<std::string> args{"Xvfb", "-displayfd", "3", "-screen", "0", "1280x720x24", "-nolisten", "tcp"};
        std::vector<char*> argv = Argv(args);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 3);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(pipeEnds[1]);
        char number[32] = {};
        const ssize_t got = spawned == 0 ? read(pipeEnds[0], number, sizeof number - 1) : -1;
        close(pipeEnds[0]);
        if (got <= 0) return false;
        setenv("DISPLAY", (":" + std::to_string(std::atoi(number))).c_str(), 1);
        return true;
    }

    // CPU seconds the server has used so far; 0 for a display not started here.
    double CpuSeconds() const {
        if (pid <= 0) return 0;
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::size_t after = text.rfind(')');
        if (after == std::string::npos) return 0;
        std::istringstream fields(text.substr(after + 2));
        std::string field;
        double ticks = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i)
            if (i == 14 || i == 15) ticks += std::atof(field.c_str());
        return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
    }

    ~XServer() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
};

struct Usage {
    bool ok = false;
    double cpuSeconds = 0;  // the program's own, and the X server's beside it
    double xSeconds = 0;
    double wallSeconds = 0;
    double peakMiB = 0;
    std::string line;  // the program's first output line
};

// Runs a program under /usr/bin/time: its CPU and its own peak resident size (time's small
// process is its parent, so no larger parent's high-water mark is carried into the figure), and
// the X server's CPU during the run when `drawn`.
Usage Timed(std::vector<std::string> args, const XServer& x, bool drawn) {
    const std::string stem = (fs::temp_directory_path() / ("video-bench-" + std::to_string(getpid()))).string();
    const std::string timeFile = stem + ".time", outFile = stem + ".out";
    args.insert(args.begin(), {"/usr/bin/time", "-f", "%e %U %S %M", "-o", timeFile});
    const double xBefore = x.CpuSeconds();
    const bool ran = Wait(Spawn(args, outFile.c_str()));
    Usage usage;
    if (drawn) usage.xSeconds = x.CpuSeconds() - xBefore;
    std::ifstream times(timeFile);
    std::string last, text;
    while (std::getline(times, text)) last = text;
    double user = 0, system = 0, kib = 0;
    usage.ok = ran && std::sscanf(last.c_str(), "%lf %lf %lf %lf", &usage.wallSeconds, &user, &system, &kib) == 4;
    usage.cpuSeconds = user + system + usage.xSeconds;
    usage.peakMiB = kib / 1024;
    std::ifstream out(outFile);
    std::getline(out, usage.line);
    fs::remove(timeFile);
    fs::remove(outFile);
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
    if (!Wait(Spawn(args))) return false;
    fs::rename(partial, clip);
    return true;
}

// A 1280x720 screen with the player filling it, on the wall clock: a window as the application
// opens it, or an offscreen one.
struct PlayerScreen {
    std::unique_ptr<PlatformLoop> loop;
    std::unique_ptr<Renderer> renderer;
    VideoImage* image = nullptr;
    VideoPlayer* player = nullptr;
    Clock::time_point frameBegin;

    explicit PlayerScreen(bool window) {
        if (!window) setenv("SDL_VIDEODRIVER", "offscreen", 0);
        Engine::Reset();
        Time::SetFixedStep(std::nullopt);
        if (window) {
            auto opened = PlatformLoop::Open(Backend::Window);
            if (!opened) {
                std::fprintf(stderr, "%s\n", opened.Error().c_str());
                std::exit(1);
            }
            loop = std::move(opened.Value());
        } else {
            renderer = Renderer::CreateOffscreen(1280, 720);
            Display::Set(renderer.get(), nullptr);
        }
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
        frameBegin = Clock::now();
    }

    // One frame, drawn (a window draws what changed, as the application's loop does), then the
    // rest of its 1/60 s.
    void Frame() {
        Engine::RunFrame();
        if (loop) {
            loop->AwaitNextFrame(frameBegin);
            frameBegin = Clock::now();
            return;
        }
        Display::DrawFrame();
        frameBegin += std::chrono::microseconds(16667);
        FrameWake::WaitUntil(frameBegin);
    }
};

// The child process: plays the clip as the running application does, and prints what it saw.
int Play(const fs::path& clip, bool window) {
    PlayerScreen screen(window);
    VideoImage& image = *screen.image;
    VideoPlayer& player = *screen.player;
    bool over = false;
    player.loopPointReached.Add([&](VideoPlayer*) { over = true; });
    player.errorReceived.Add([&](VideoPlayer*, const std::string& message) {
        std::fprintf(stderr, "error: %s\n", message.c_str());
        over = true;
    });
    player.SetClip(VideoClip{"bench", clip, 0, fs::file_size(clip)});

    const auto tapped = Clock::now();
    player.Play();
    double firstFrameMs = -1;
    std::vector<double> offsets;  // shown picture minus clock, at each new picture
    double lastShown = -1;  // by time: a new frame may reuse a freed one's address
    while (!over) {
        screen.Frame();
        if (image.Shown() && image.Shown()->Seconds() != lastShown) {
            lastShown = image.Shown()->Seconds();
            if (firstFrameMs < 0)
                firstFrameMs = Ms(Clock::now() - tapped);
            else
                offsets.push_back(std::abs(lastShown - player.Time()));
        }
    }
    std::sort(offsets.begin(), offsets.end());
    const double p99 = offsets.empty() ? 0 : offsets[offsets.size() * 99 / 100] * 1000;
    std::printf("%zu %.1f %.1f\n", offsets.size() + 1, firstFrameMs, p99);
    return 0;
}

// Another child: plays for a second, then seeks to the middle as the seek bar does, and prints how
// long the first picture of the new place took.
int Seek(const fs::path& clip, bool window) {
    PlayerScreen screen(window);
    VideoImage& image = *screen.image;
    VideoPlayer& player = *screen.player;
    player.SetClip(VideoClip{"bench", clip, 0, fs::file_size(clip)});
    player.Play();
    const auto limit = Clock::now() + std::chrono::seconds(20);
    while (player.Time() < 1.0 && Clock::now() < limit) screen.Frame();
    const auto asked = Clock::now();
    player.SetTime(15.0);
    while (!(image.Shown() && image.Shown()->Seconds() >= 14.9) && Clock::now() < limit) {
        Engine::RunFrame();
        if (image.Shown() && image.Shown()->Seconds() >= 14.9) break;
        screen.Frame();
    }
    if (Clock::now() >= limit) return 1;
    std::printf("%.1f\n", Ms(Clock::now() - asked));
    return 0;
}

// Reads lines from mpv's control socket until one holds `want`; false after `limit`.
bool AwaitLine(int socket, std::string& pending, const char* want, Clock::time_point limit) {
    for (;;) {
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const bool found = pending.compare(0, end, want) != 0 && pending.substr(0, end).find(want) != std::string::npos;
            pending.erase(0, end + 1);
            if (found) return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(limit - Clock::now()).count();
        if (left <= 0) return false;
        pollfd readable{socket, POLLIN, 0};
        if (poll(&readable, 1, static_cast<int>(left)) <= 0) return false;
        char buffer[4096];
        const ssize_t got = read(socket, buffer, sizeof buffer);
        if (got <= 0) return false;
        pending.append(buffer, static_cast<std::size_t>(got));
    }
}

// mpv's precise seek in a 1280x720 window: it plays a second, is told over its control socket to
// seek to 15 s exactly, and the time runs until it reports playback going on at the new place (its
// first picture there decoded). `threads` as mpv's --vd-lavc-threads (0: its own choice).
double MpvSeekMs(const fs::path& clip, int threads) {
    const std::string control = (fs::temp_directory_path() / ("video-bench-mpv-" + std::to_string(getpid()))).string();
    fs::remove(control);
    const pid_t mpv = Spawn({"mpv", "--no-config", "--vo=x11", "--hwdec=no", "--ao=null", "--geometry=1280x720",
                             "--autofit=1280x720", "--really-quiet", "--hr-seek=yes",
                             "--vd-lavc-threads=" + std::to_string(threads), "--input-ipc-server=" + control, clip.string()});
    if (mpv < 0) return -1;
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", control.c_str());
    bool connected = false;
    for (int i = 0; i < 200 && !connected; ++i) {
        connected = connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        if (!connected) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    double ms = -1;
    std::string pending;
    auto send = [&](const char* command) { return write(sock, command, std::strlen(command)) > 0; };
    if (connected && AwaitLine(sock, pending, "\"playback-restart\"", Clock::now() + std::chrono::seconds(10))) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        // Whatever it reported meanwhile is read first, so only the seek's own reports count.
        pending.clear();
        for (pollfd readable{sock, POLLIN, 0}; poll(&readable, 1, 0) > 0;) {
            char buffer[4096];
            if (read(sock, buffer, sizeof buffer) <= 0) break;
        }
        const auto asked = Clock::now();
        const auto limit = asked + std::chrono::seconds(10);
        if (send("{\"command\":[\"seek\",15,\"absolute+exact\"]}\n") && AwaitLine(sock, pending, "\"event\":\"seek\"", limit) &&
            AwaitLine(sock, pending, "\"playback-restart\"", limit))
            ms = Ms(Clock::now() - asked);
    }
    if (connected) send("{\"command\":[\"quit\"]}\n");
    close(sock);
    if (!connected) kill(mpv, SIGTERM);
    Wait(mpv);
    fs::remove(control);
    return ms;
}

struct Contender {
    std::string name;
    std::string threads;  // decoding threads, shown beside its memory
    std::vector<std::string> command;
    bool drawn = true;  // shown in the X server, whose CPU then counts
    std::vector<Usage> runs;

    Contender(std::string name_, std::string threads_, std::vector<std::string> command_, bool drawn_ = true)
        : name(std::move(name_)), threads(std::move(threads_)), command(std::move(command_)), drawn(drawn_) {}

    double Median(double Usage::*field) const {
        std::vector<double> values;
        for (const Usage& u : runs)
            if (u.ok) values.push_back(u.*field);
        return ::Median(values);
    }
    bool Ran() const {
        return !runs.empty() && std::all_of(runs.begin(), runs.end(), [](const Usage& u) { return u.ok; });
    }
};

void Ratio(const char* what, const Contender& ours, const Contender& peer, const char* goal) {
    if (!ours.Ran() || !peer.Ran()) return;
    std::printf("%-44s CPU %.2f, peak memory %.2f%s\n", what, ours.Median(&Usage::cpuSeconds) / peer.Median(&Usage::cpuSeconds),
                ours.Median(&Usage::peakMiB) / peer.Median(&Usage::peakMiB), goal);
}
// The playing rounds' table and ratios.
void PrintPlaying(const std::vector<Contender>& contenders, int rounds, const XServer& x) {
    std::printf("30 s 1920x1080 30 fps H.264/AAC (a keyframe a second), shown at 1280x720; medians of %d rounds;\n"
                "CPU is the program's with the X server's during its run (%s)\n",
                rounds, x.pid > 0 ? "an Xvfb of this benchmark" : "the display's server: not counted");
    std::printf("%-30s %8s %8s %8s %10s %8s\n", "", "CPU-s", "of it X", "wall s", "peak MiB", "threads");
    for (const Contender& c : contenders) {
        if (!c.Ran()) {
            std::printf("%-30s did not run\n", c.name.c_str());
            continue;
        }
        std::printf("%-30s %8.2f %8.2f %8.2f %10.1f %8s\n", c.name.c_str(), c.Median(&Usage::cpuSeconds),
                    c.Median(&Usage::xSeconds), c.Median(&Usage::wallSeconds), c.Median(&Usage::peakMiB), c.threads.c_str());
    }
    const Contender& window = contenders[0];
    for (const Contender* ours : {&contenders[0], &contenders[1]}) {
        unsigned frames = 0;
        double firstMs = 0, p99 = 0;
        if (!ours->runs.empty() && std::sscanf(ours->runs.back().line.c_str(), "%u %lf %lf", &frames, &firstMs, &p99) == 3)
            std::printf("%s: pictures shown %u of 900, first picture after %.1f ms, picture to clock p99 %.1f ms (last run)\n",
                        ours->name.c_str(), frames, firstMs, p99);
    }
    Ratio("ours (window) / mpv, its own threads:", window, contenders[3], " (goals <= 0.6 and <= 0.6)");
    Ratio("ours (window) / mpv, same threads:", window, contenders[2], " (goals <= 0.6 and <= 0.5)");
    Ratio("ours (window) / ffplay, same threads:", window, contenders[4], "");
    Ratio("ours (offscreen) / mpv, same threads:", contenders[1], contenders[2], "");
    if (window.Ran() && contenders[5].Ran())
        std::printf("%-44s CPU %.2f\n", "ours (window) / bare decode:", window.Median(&Usage::cpuSeconds) / contenders[5].Median(&Usage::cpuSeconds));
}
}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && (std::strcmp(argv[1], "--play") == 0 || std::strcmp(argv[1], "--seek") == 0)) {
        const bool window = argc == 4 && std::strcmp(argv[3], "--window") == 0;
        return std::strcmp(argv[1], "--play") == 0 ? Play(argv[2], window) : Seek(argv[2], window);
    }
    fs::path clip = fs::path(argv[0]).parent_path() / "clip-1080p-30s-keyframe-1s.mp4";
    int rounds = 3;
    bool seekOnly = false;  // the seek rounds alone, a minute instead of ten
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--seek-only") == 0) seekOnly = true;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--clip") == 0) clip = argv[i + 1];
        if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[i + 1]));
    }
    const fs::path longGop = fs::path(argv[0]).parent_path() / "clip-1080p-30s.mp4";
    if (!MakeClip(clip, 30) || !MakeClip(longGop, 0)) {
        std::fprintf(stderr, "cannot make the clip with ffmpeg\n");
        return 1;
    }
    XServer x;
    if (!x.Start()) {
        std::fprintf(stderr, "cannot start Xvfb (scripts/setup installs it)\n");
        return 1;
    }
    const std::string self = fs::canonical("/proc/self/exe").string();
    const std::string threads = std::to_string(VideoDecoder::DecodingThreads(1920, 1080, 30));
    std::vector<Contender> contenders{
        {"engine player, window", threads, {self, "--play", clip.string(), "--window"}},
        {"engine player, offscreen", threads, {self, "--play", clip.string()}, false},
        {"mpv --vo=x11 --hwdec=no", threads,
         {"mpv", "--no-config", "--vo=x11", "--hwdec=no", "--ao=null", "--geometry=1280x720", "--autofit=1280x720",
          "--really-quiet", "--vd-lavc-threads=" + threads, clip.string()}},
        // mpv as a family runs it: its decoder's threads of its own choice (a thread a core, up to 16).
        {"mpv, its own threads", "auto",
         {"mpv", "--no-config", "--vo=x11", "--hwdec=no", "--ao=null", "--geometry=1280x720", "--autofit=1280x720",
          "--really-quiet", clip.string()}},
        // ffplay: SDL's window and its own sound path, the sound sent to SDL's null device.
        {"ffplay", threads,
         {"env", "SDL_AUDIODRIVER=dummy", "ffplay", "-v", "error", "-threads", threads, "-autoexit", "-x", "1280", "-y", "720",
          clip.string()}},
        {"ffmpeg -f null (bare decode)", "1", {"ffmpeg", "-v", "error", "-threads", "1", "-i", clip.string(), "-f", "null", "-"}, false},
    };
    std::map<std::string, std::vector<double>> seeks;
    // Ours on the long-GOP copy, MiB: the seek's catching-up decoder holds pictures of its own.
    std::vector<double> seekPeaks;
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t i = 0; i < contenders.size() && !seekOnly; ++i) {
            Contender& c = contenders[(i + static_cast<std::size_t>(round)) % contenders.size()];
            c.runs.push_back(Timed(c.command, x, c.drawn));
        }
        auto ours = [&](const fs::path& file) {
            const Usage u = Timed({self, "--seek", file.string(), "--window"}, x, true);
            if (file == longGop && u.ok) seekPeaks.push_back(u.peakMiB);
            return u.ok ? std::atof(u.line.c_str()) : -1.0;
        };
        // Alternating which side goes first.
        for (int side = 0; side < 2; ++side) {
            if ((side + round) % 2 == 0) {
                seeks["ours, keyframe a second"].push_back(ours(clip));
                seeks["ours"].push_back(ours(longGop));
            } else {
                seeks["mpv, its own threads"].push_back(MpvSeekMs(longGop, 0));
                seeks["mpv, our threads"].push_back(MpvSeekMs(longGop, std::atoi(threads.c_str())));
            }
        }
    }

    const Contender& window = contenders[0];
    if (!seekOnly) PrintPlaying(contenders, rounds, x);
    std::printf("seek to 15 s, time to the first picture there, medians of %d rounds (ffmpeg's default keyframe spacing, one\n"
                "every 250 pictures, unless named):\n",
                rounds);
    for (const auto& [name, values] : seeks) std::printf("  %-28s %7.1f ms\n", name.c_str(), Median(values));
    const double oursSeek = Median(seeks["ours"]), mpvSeek = Median(seeks["mpv, its own threads"]);
    if (oursSeek > 0 && mpvSeek > 0)
        std::printf("  ours/mpv %.2f (goal <= 1.0), at the same threads %.2f; ours' peak memory in that run %.1f MiB\n",
                    oursSeek / mpvSeek, oursSeek / Median(seeks["mpv, our threads"]), Median(seekPeaks));
    return seekOnly || window.Ran() ? 0 : 1;
}

