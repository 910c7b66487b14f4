// The catalogue scene as the application builds it, over a master database of --songs songs and
// one of --small songs, drawn into a 1280x720 offscreen screen after every frame as a window run
// draws it. The two catalogues take turns, run by run; each figure is the median of --runs:
//   - the master-data load of the file and the building of the catalogue from it (thumbnails,
//     hashtags, filters, badges), and their ratio (goal <= 10);
//   - the first frame that shows "All" (every card, newest first: the cards' components start),
//     the frame that shows "All" again from an empty row, and the same frame with the cards moved
//     last one by one (the rule applied literally), the peer, in the same run;
//   - the frame of the row with every card shown and nothing to do, and the frames of a swipe
//     across it (the press hit-tests, the drag scrolls) and of the glide after it: the ratio large
//     / small of each (goal <= 1.2: only what is on screen is drawn and hit-tested);
//   - the frames that apply a choice as a tap does: a hashtag, "All" again, the newest filter, a
//     keystroke in the search field and the Return that applies the search (goal < 8 ms each).

#include "bundles/AssetbundleManager.h"
#include "engine/core/Engine.h"
#include "engine/core/FindObjects.h"
#include "engine/core/Input.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/platform/Display.h"
#include "engine/platform/Renderer.h"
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
#include "songs/ThumbnailFactory.h"
#include "songs/VideoThumbnail.h"
#include "support/SyntheticSongs.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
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

// The rule applied literally: each card activated and moved last in turn.
void ShowOneByOne(ThumbnailFactory& factory) {
    std::vector<VideoThumbnail*> newestFirst = factory.Thumbnails();
    std::stable_sort(newestFirst.begin(), newestFirst.end(), [](const VideoThumbnail* a, const VideoThumbnail* b) {
        return a->SongInfo().ReleaseDate > b->SongInfo().ReleaseDate;
    });
    for (VideoThumbnail* thumbnail : newestFirst) {
        thumbnail->Object().SetActive(true);
        thumbnail->Object().SetAsLastSibling();
    }
}

// One frame as a window run has it: the frame loop, then the picture drawn.
void Frame() {
    Engine::RunFrame();
    Display::DrawFrame();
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

// One run over the database, in a fresh engine.
Figures MeasureOnce(const fs::path& database) {
    Figures f;
    Engine::Reset();
    Time::SetFixedStep(1.0 / 60.0);
    auto renderer = Renderer::CreateOffscreen(1280, 720);
    Display::Set(renderer.get(), nullptr);
    f.load = Time([&] { (void)MasterData::LoadFile(database); });
    MasterDataLoader::IsLoaded = true;
    auto& manager = SceneObject::Create("AssetBundleManagaer").AddComponent<AssetbundleManager>();
    manager.useAssetbundle = false;
    AssetbundleManager::Initialize(nullptr);  // ready without bundles, so a search runs
    auto& initializerObject = SceneObject::Create("AssetBundleManagerInitializer");
    initializerObject.AddComponent<AssetBundleManagerInitializer>().Initialize(true);
    SceneObject::Destroy(&initializerObject);
    CatalogueScene::Build();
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
    if (field->GetText() != words || factory.Thumbnails().empty() ||
        std::none_of(factory.Thumbnails().begin(), factory.Thumbnails().end(),
                     [](VideoThumbnail* t) { return t->Object().IsActiveSelf(); }))
        fmt::print(stderr, "the search did not show what it found\n");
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

std::string AgainstGoal(double ms) { return fmt::format("{:7.2f} ms {}", ms, ms < 8 ? "(< 8: met)" : "(< 8: MISSED)"); }

void Print(int songs, const Figures& f) {
    fmt::print("{:6} songs: master-data load {:8.2f} ms  catalogue built {:8.2f} ms  ratio {:5.2f} (goal <= 10)\n",
               songs, f.load, f.build, f.build / f.load);
    fmt::print("{:6} songs: first frame showing \"All\" (components start) {}\n", songs, AgainstGoal(f.first));
    fmt::print("{:6} songs: frame showing \"All\" {}  cards moved one by one {:8.2f} ms  ratio {:5.2f}\n", songs,
               AgainstGoal(f.all), f.oneByOne, f.all / f.oneByOne);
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
    CLI11_PARSE(app, argc, argv);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    const fs::path folder = fs::temp_directory_path() / fmt::format("catalogue-bench-{}", ::getpid());
    fs::create_directories(folder);
    const fs::path largeDatabase = WriteDatabase(folder, songs), smallDatabase = WriteDatabase(folder, small);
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
