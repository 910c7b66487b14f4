// The catalogue scene as the application builds it, over a master database of --songs songs and
// one of --small songs, drawn into a 1280x720 offscreen screen after every frame as a window run
// draws it.
// The headline, as a family meets it: the first build of the catalogue in a fresh process and its
// first drawn frame, against the master-data load of the same file in a fresh process of its own,
// the two run back to back --runs times (the ratio is the median of the pairs' ratios; goal <= 5),
// and the resident memory the cards added, per card.
// Then, in this process, the two catalogues taking turns run by run, each figure the median of --runs:
//   - the master-data load of the file and the building of the catalogue from it (thumbnails,
//     hashtags, filters, badges), warm (the process has built catalogues before);
//   - the first frame that shows "All" (every card, newest first: the cards' components start),
//     the frame that shows "All" again from an empty row, and as a baseline our own older way of
//     it, the cards moved last one by one (the rule applied literally), in the same run;
//   - the frame of the row with every card shown and nothing to do, and the frames of a swipe
//     across it (the press hit-tests, the drag scrolls) and of the glide after it: the ratio large
//     / small of each (goal <= 1.2: only what is on screen is drawn and hit-tested);
//   - the frames that apply a choice as a tap does: a hashtag, "All" again, the newest filter, a
//     keystroke in the search field and the Return that applies the search (goal < 8 ms each).

#include "bundles/AssetbundleManager.h"
#include "bundles/CacheAssetbundleInfo.h"
#include "bundles/Resources.h"
#include "engine/assets/BundleManifest.h"
#include "engine/automation/PointerActions.h"
#include "engine/core/Engine.h"
#include "engine/core/FindObjects.h"
#include "engine/core/Input.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/platform/Device.h"
#include "engine/platform/Display.h"
#include "engine/platform/PlatformLoop.h"
#include "engine/platform/Renderer.h"
#include "engine/storage/DataPaths.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/RectTransform.h"
#include "engine/widgets/Toggle.h"
#include "masterdata/AssetBundleManagerInitializer.h"
#include "masterdata/MasterData.h"
#include "masterdata/MasterDataLoader.h"
#include "masterdata/MasterTableSongs.h"
#include "scenes/CatalogueScene.h"
#include "songs/FindContents.h"
#include "songs/HashtagManager.h"
#include "songs/MenuSwitch.h"
#include "songs/NewestToggle.h"
#include "songs/SongCard.h"
#include "songs/ThumbnailFactory.h"
#include "support/SyntheticSongs.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {
fs::path WriteDatabase(const fs::path& folder, int songs) {
    const fs::path path = folder / fmt::format("catalogue-{}.bytes", songs);
    SyntheticSongs::Write(path, songs, "1:23");
    return path;
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double Time(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return Ms(Clock::now() - start);
}

// The rule applied literally: each card shown and moved last in turn.
void ShowOneByOne(ThumbnailFactory& factory) {
    std::vector<SongCard*> newestFirst = factory.Cards();
    std::stable_sort(newestFirst.begin(), newestFirst.end(), [](const SongCard* a, const SongCard* b) {
        return a->SongInfo().ReleaseDate > b->SongInfo().ReleaseDate;
    });
    for (SongCard* card : newestFirst) factory.ShowInOrder(std::span<SongCard* const>(&card, 1));
}

// Frames go to a real window (--window, the application's own loop, which draws in its render
// phase), else to an offscreen screen drawn after every frame as a window run draws it.
bool inWindow = false;

// The screen of one run: a window with the application's loop, or an offscreen renderer.
struct Screen {
    std::unique_ptr<PlatformLoop> loop;
    std::unique_ptr<Renderer> renderer;
};

Screen OpenScreen() {
    Screen screen;
    if (inWindow) {
        auto opened = PlatformLoop::Open(Backend::Window);
        if (!opened) {
            fmt::print(stderr, "{}\n", opened.Error());
            std::exit(1);
        }
        screen.loop = std::move(opened.Value());
    } else {
        screen.renderer = Renderer::CreateOffscreen(1280, 720);
        Display::Set(screen.renderer.get(), nullptr);
    }
    return screen;
}

// One frame as a window run has it: the frame loop, then the picture drawn.
void Frame() {
    Engine::RunFrame();
    if (!inWindow) Display::DrawFrame();
}

// The time of `work` and the frame that follows it.
double TimeFrame(const std::function<void()>& work) {
    return Time([&] {
        work();
        Frame();
    });
}

// The median of `count` frames, each after its own step of input.
double MedianFrame(int count, const std::function<void(int)>& step) {
    std::vector<double> frames;
    for (int i = 0; i < count; ++i) frames.push_back(TimeFrame([&] { step(i); }));
    return Median(frames);
}

struct Figures {
    double load = 0, build = 0, first = 0, all = 0, oneByOne = 0;
    double still = 0, swipe = 0;
    double hashtag = 0, allAgain = 0, filter = 0, keystroke = 0, search = 0;
};

// The built-in resources beside the databases: the application's own, and the song pictures' atlas
// the scene's atlas loader reads, one sprite per made-up song (every one a part of the same picture).
void WriteResources(const fs::path& folder, int songs) {
    fs::copy(fs::path(SONGS_SOURCE_DIR) / "resources", folder / "resources", fs::copy_options::recursive);
    const fs::path atlas = folder / "resources" / "thumbnailatlas";
    fs::create_directories(atlas);
    fs::copy_file(fs::path(SONGS_SOURCE_DIR) / "resources/Player/Play.png", atlas / "thumbnailatlas.png",
                  fs::copy_options::overwrite_existing);
    std::string json = R"({"image": "thumbnailatlas.png", "width": 112, "height": 112, "sprites": [)";
    for (int i = 1; i <= songs; ++i)
        json += fmt::format(R"({}{{"name": "song_{:05}", "x": 0, "y": 24, "width": 112, "height": 63}})", i > 1 ? "," : "", i);
    json += "]}";
    std::ofstream(atlas / "thumbnailatlas.json") << json;
}

// The bundle manager as after the application's start: bundles on, the manifest naming every song,
// none of them stored yet (each card asks the store whether its song is there).
void StartBundleManager(const fs::path& folder, int songs) {
    (void)DataPaths::SetDataFolder(folder / "data");
    Device::SetStorageFolder(folder / "data");
    auto& manager = SceneObject::Create("AssetBundleManagaer").AddComponent<AssetbundleManager>();
    manager.useAssetbundle = true;
    manager.assetbundleInfo = std::make_shared<CacheAssetbundleInfo>();
    manager.assetBundleUri = "http://127.0.0.1:9/";  // never asked: no song is fetched
    auto manifest = std::make_shared<BundleManifest>();
    for (int i = 1; i <= songs; ++i) manifest->Add(fmt::format("song_{:05}", i), fmt::format("{:032x}", i), {});
    manager.assetBundleManifest = manifest;
    manager.initialized = true;
}

// The master data loaded (its time returned) and the catalogue scene made, its cards not yet built.
double LoadAndMakeScene(const fs::path& database) {
    const double load = Time([&] { (void)MasterData::LoadFile(database); });
    MasterDataLoader::IsLoaded = true;
    const MasterTableSongs::Dictionary* songs = MasterTableSongs::GetDic();
    Resources::SetBuiltInFolder(database.parent_path() / "resources");
    StartBundleManager(database.parent_path(), songs ? static_cast<int>(songs->Count()) : 0);
    auto& initializerObject = SceneObject::Create("AssetBundleManagerInitializer");
    initializerObject.AddComponent<AssetBundleManagerInitializer>().Initialize(true);
    SceneObject::Destroy(&initializerObject);
    CatalogueScene::Build();
    return load;
}

// One run over the database, in a fresh engine.
Figures MeasureOnce(const fs::path& database) {
    Figures f;
    Engine::Reset();
    Time::SetFixedStep(1.0 / 60.0);
    Screen screen = OpenScreen();
    f.load = LoadAndMakeScene(database);
    auto& factory = *FindObjectOfType<ThumbnailFactory>();
    // The factory's start builds every card, with hashtags, filters and badges.
    f.build = Time([&] { Engine::RunFrame(); });
    Frame();
    factory.SetActiveAllThumbnails(false);
    Frame();
    f.first = TimeFrame([&] { factory.SetActiveAllThumbnails(true); });
    factory.SetActiveAllThumbnails(false);
    Frame();
    f.all = TimeFrame([&] { factory.SetActiveAllThumbnails(true); });
    factory.SetActiveAllThumbnails(false);
    Frame();
    f.oneByOne = TimeFrame([&] { ShowOneByOne(factory); });

    // Every card shown: frames with nothing to do, then a swipe across the row (the press
    // hit-tests, the drag scrolls) and the glide after it.
    Frame();
    f.still = MedianFrame(60, [](int) {});
    const float y = RectTransform::referenceHeight / 2;
    constexpr int dragFrames = 10, glideFrames = 30;
    f.swipe = MedianFrame(1 + dragFrames + 1 + glideFrames, [y](int i) {
        const float x = 900 - 60.0f * static_cast<float>(std::min(i, dragFrames + 1));
        if (i == 0) Input::PointerDown(900, y);
        else if (i <= dragFrames) Input::PointerMove(x, y);
        else if (i == dragFrames + 1) Input::PointerUp(x, y);
    });

    // Choices as the toggles' listeners apply them, each with the frame that draws it.
    auto& hashtagManager = *FindObjectOfType<HashtagManager>();
    auto choose = [](Toggle* toggle) { return TimeFrame([toggle] { toggle->SetIsOn(true); }); };
    f.hashtag = choose(hashtagManager.ToggleOf("Category3"));
    f.allAgain = choose(hashtagManager.AllToggle());
    f.filter = choose(FindObjectOfType<NewestToggle>()->MyToggle());
    // The search menu opened, the words typed one key a frame, and Return applying them.
    FindObjectOfType<MenuSwitch>()->Switch();
    Frame();
    auto* field = FindObjectOfType<FindContents>()->GetComponent<InputField>();
    field->ActivateInputField();
    Frame();
    const std::string words = "song number 12";
    f.keystroke = MedianFrame(static_cast<int>(words.size()),
                              [&words](int i) { Input::TypeText(words.substr(static_cast<std::size_t>(i), 1)); });
    f.search = TimeFrame([] { Input::PressKey(KeyCode::Return); });
    const bool found = !factory.Shown().empty() && factory.Shown().size() < factory.Cards().size() &&
                       PointerActions::Find("Canvas/Scroll View/Content/" + std::string(factory.Shown().front()->SongInfo().Name));
    if (field->GetText() != words || !found)
        fmt::print(stderr, "the search did not show what it found\n");
    screen.loop.reset();
    Engine::Reset();
    Display::Set(nullptr, nullptr);
    return f;
}

// Each figure's median over the runs.
Figures Medians(const std::vector<Figures>& runs) {
    Figures medians;
    for (double Figures::*figure : {&Figures::load, &Figures::build, &Figures::first, &Figures::all, &Figures::oneByOne,
                                    &Figures::still, &Figures::swipe, &Figures::hashtag, &Figures::allAgain,
                                    &Figures::filter, &Figures::keystroke, &Figures::search}) {
        std::vector<double> values;
        for (const Figures& run : runs) values.push_back(run.*figure);
        medians.*figure = Median(values);
    }
    return medians;
}

long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// Child modes, each the whole work of one fresh process; they print their figures on one line.
int LoadChild(const fs::path& database) {
    fmt::print("{:.4f}\n", Time([&] { (void)MasterData::LoadFile(database); }));
    return 0;
}

// The first build and the first drawn frame; then the resident memory the cards added.
int BuildChild(const fs::path& database) {
    Time::SetFixedStep(1.0 / 60.0);
    Screen screen = OpenScreen();
    Frame();  // the screen and its fonts set up, as the intro has them before the catalogue
    (void)LoadAndMakeScene(database);
    const long before = ResidentKiB();
    const double ms = Time([] { Frame(); });  // the factory's start builds every card
    const std::size_t cards = FindObjectOfType<ThumbnailFactory>()->Cards().size();
    fmt::print("{:.4f} {} {}\n", ms, ResidentKiB() - before, cards);
    std::fflush(stdout);
    std::_Exit(0);  // the teardown is no part of it
}

// Runs this program again with `args`; its one line of output.
std::string RunSelf(const std::vector<std::string>& args) {
    int ends[2];
    if (::pipe(ends) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(ends[1], 1);
        ::close(ends[0]);
        std::vector<char*> argv;
        std::string self = "/proc/self/exe";
        argv.push_back(self.data());
        std::vector<std::string> copy = args;
        for (std::string& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        std::_Exit(127);
    }
    ::close(ends[1]);
    std::string out;
    char buffer[256];
    for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(got));
    ::close(ends[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return out;
}

// The headline: first build and first frame against the load, each in fresh processes, paired.
void FreshProcesses(const fs::path& database, int songs, int runs) {
    std::vector<double> loads, builds, ratios, perCard;
    for (int run = 0; run < runs; ++run) {
        double load = 0, build = 0;
        long addedKiB = 0;
        std::size_t cards = 0;
        auto measureLoad = [&] { load = std::stod(RunSelf({"--child-load", database.string()})); };
        auto measureBuild = [&] {
            std::vector<std::string> args{"--child-build", database.string()};
            if (inWindow) args.emplace_back("--window");
            const std::string line = RunSelf(args);
            std::sscanf(line.c_str(), "%lf %ld %zu", &build, &addedKiB, &cards);
        };
        // Alternating which one goes first, so neither always follows the other.
        if (run % 2 == 0) measureLoad(), measureBuild();
        else measureBuild(), measureLoad();
        loads.push_back(load);
        builds.push_back(build);
        ratios.push_back(build / load);
        perCard.push_back(cards ? static_cast<double>(addedKiB) / static_cast<double>(cards) : 0);
    }
    const double ratio = Median(ratios);
    fmt::print("{:6} songs, fresh processes (median of {}): first build + first frame {:8.2f} ms  master-data load "
               "{:7.2f} ms  build/load {:5.2f} ({})\n",
               songs, runs, Median(builds), Median(loads), ratio, ratio <= 5 ? "<= 5: met" : "<= 5: MISSED");
    const double kib = Median(perCard);
    fmt::print("{:6} songs: resident memory the cards added {:5.2f} KiB a card ({})\n", songs, kib,
               kib <= 3 ? "<= 3: met" : "<= 3: MISSED");
}

std::string AgainstGoal(double ms) { return fmt::format("{:7.2f} ms {}", ms, ms < 8 ? "(< 8: met)" : "(< 8: MISSED)"); }

void Print(int songs, const Figures& f) {
    fmt::print("{:6} songs, warm: master-data load {:8.2f} ms  catalogue built {:8.2f} ms  ratio {:5.2f}\n", songs,
               f.load, f.build, f.build / f.load);
    fmt::print("{:6} songs: first frame showing \"All\" (components start) {}\n", songs, AgainstGoal(f.first));
    fmt::print("{:6} songs: frame showing \"All\" {}  baseline (our older code: cards moved one by one) {:8.2f} ms  "
               "ours/baseline {:5.2f}\n",
               songs, AgainstGoal(f.all), f.oneByOne, f.all / f.oneByOne);
    fmt::print("{:6} songs: frame of the row {:6.3f} ms, swiping and gliding {:6.3f} ms\n", songs, f.still, f.swipe);
    fmt::print("{:6} songs: frame choosing a hashtag {}\n", songs, AgainstGoal(f.hashtag));
    fmt::print("{:6} songs: frame choosing \"All\"     {}\n", songs, AgainstGoal(f.allAgain));
    fmt::print("{:6} songs: frame choosing newest    {}\n", songs, AgainstGoal(f.filter));
    fmt::print("{:6} songs: frame of a keystroke     {}\n", songs, AgainstGoal(f.keystroke));
    fmt::print("{:6} songs: frame applying a search  {}\n", songs, AgainstGoal(f.search));
}
}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"catalogue benchmark"};
    int songs = 10000, small = 100, runs = 7;
    app.add_option("--songs", songs);
    app.add_option("--small", small);
    app.add_option("--runs", runs);
    app.add_flag("--window", inWindow, "draw into a real window (run under Xvfb) with the application's own loop");
    fs::path loadChild, buildChild;
    app.add_option("--child-load", loadChild)->group("");
    app.add_option("--child-build", buildChild)->group("");
    CLI11_PARSE(app, argc, argv);
    if (!inWindow) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (!loadChild.empty()) return LoadChild(loadChild);
    if (!buildChild.empty()) return BuildChild(buildChild);
    const fs::path folder = fs::temp_directory_path() / fmt::format("catalogue-bench-{}", ::getpid());
    fs::create_directories(folder);
    const fs::path largeDatabase = WriteDatabase(folder, songs), smallDatabase = WriteDatabase(folder, small);
    WriteResources(folder, std::max(songs, small));
    FreshProcesses(largeDatabase, songs, runs);
    // The two catalogues take turns, so a change in the machine's load falls on both.
    std::vector<Figures> largeRuns, smallRuns;
    for (int run = 0; run < runs; ++run) {
        largeRuns.push_back(MeasureOnce(largeDatabase));
        smallRuns.push_back(MeasureOnce(smallDatabase));
    }
    const Figures large = Medians(largeRuns), few = Medians(smallRuns);
    Print(songs, large);
    Print(small, few);
    auto ratio = [&](const char* what, double big, double little) {
        fmt::print("{}: {} songs / {} songs = {:.2f} ({})\n", what, songs, small, big / little,
                   big / little <= 1.2 ? "<= 1.2: met" : "<= 1.2: MISSED");
    };
    ratio("frame of the row", large.still, few.still);
    ratio("frame swiping and gliding", large.swipe, few.swipe);
    fs::remove_all(folder);
    return 0;
}
