// A 1280x720 offscreen screen holding 500 thumbnails (a picture of its own and a title label
// each), drawn through the real widget tree, beside its peer: the bare renderer drawing the same
// 500 pictures and titles into the same rectangles, without the tree. Warm frames with and
// without the labels, and the first frame with cold caches: rendered text and layouts forgotten,
// every picture's scaled copies dropped, sprite pictures forgotten. The ratio widgets / bare
// renderer is printed at the end for each pair, from the same run.

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/platform/Renderer.h"
#include "engine/platform/Texture.h"
#include "engine/widgets/Canvas.h"
#include "engine/widgets/Graphic.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/RectTransform.h"
#include "engine/widgets/SpriteTextures.h"
#include "engine/widgets/Text.h"
#include "engine/widgets/UiRenderer.h"
#include "engine/widgets/UiTree.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {
constexpr int count = 500, columns = 25;
constexpr float cellWidth = 1280.0f / columns, cellHeight = 720.0f / (count / columns);
constexpr float titleSize = 11;

// Picture i: a 320x180 gradient no other thumbnail shares, so no scaled copy serves two.
std::shared_ptr<Texture> Picture(int i) {
    std::vector<std::uint32_t> pixels(320 * 180);
    for (int y = 0; y < 180; ++y)
        for (int x = 0; x < 320; ++x)
            pixels[static_cast<std::size_t>(y) * 320 + x] =
                0xFF000000u | (static_cast<std::uint32_t>((x * 255 / 320 + i * 7) & 0xFF) << 16) |
                (static_cast<std::uint32_t>((y * 255 / 180 + i * 3) & 0xFF) << 8) | static_cast<std::uint32_t>(i & 0xFF);
    return Texture::FromPixels(320, 180, pixels);
}

RenderRect ToRender(const Rect& r) { return {r.x, r.y, r.width, r.height}; }

struct Screen {
    std::unique_ptr<Renderer> renderer = Renderer::CreateOffscreen(1280, 720);
    std::vector<std::shared_ptr<Texture>> pictures;

    // The same frame as plain drawing calls, for the bare renderer.
    struct PictureCall {
        Texture* texture;
        RenderRect rect;
    };
    struct TitleCall {
        std::string text;
        RenderRect rect;
    };
    std::vector<PictureCall> pictureCalls;
    std::vector<TitleCall> titleCalls;

    explicit Screen(bool withLabels) {
        Engine::Reset();
        Time::SetFixedStep(1.0 / 60.0);
        if (!renderer->Fonts().AddDefaultFonts().IsOk()) std::abort();
        SceneObject& canvas = SceneObject::Create("Canvas");
        canvas.AddComponent<Canvas>();
        canvas.AddComponent<RectTransform>().Stretch();
        for (int i = 0; i < count; ++i) {
            pictures.push_back(Picture(i));
            SceneObject& thumb = SceneObject::Create("Thumb" + std::to_string(i), &canvas);
            thumb.AddComponent<RectTransform>().Place(
                {0, 0}, {static_cast<float>(i % columns) * cellWidth, static_cast<float>(i / columns) * cellHeight},
                {cellWidth - 2, cellHeight - 2});
            thumb.AddComponent<Image>().texture = pictures.back();
            if (!withLabels) continue;
            SceneObject& title = SceneObject::Create("Title", &thumb);
            title.AddComponent<RectTransform>().Stretch(1, 20, 1, 1);
            auto& text = title.AddComponent<Text>();
            text.text = "Song " + std::to_string(i);
            text.fontSize = titleSize;
            text.color = Color{1, 1, 1, 1};
            text.alignment = TextAnchor::LowerCenter;
        }
        Engine::RunFrame();
        // The rectangles the tree lays out, taken once: the bare renderer does no layout.
        UiTree::Walk([this](Graphic& graphic, const Rect& rect, const std::optional<Rect>&) {
            if (auto* image = dynamic_cast<Image*>(&graphic))
                pictureCalls.push_back({image->texture.get(), ToRender(rect)});
            else if (auto* text = dynamic_cast<Text*>(&graphic))
                titleCalls.push_back({text->text, ToRender(rect)});
        });
        if (pictureCalls.size() != static_cast<std::size_t>(count)) std::abort();
    }
    ~Screen() { Engine::Reset(); }

    void WidgetFrame() {
        renderer->BeginFrame();
        renderer->Clear({0, 0, 0, 255});
        UiRenderer::Draw(*renderer);
    }

    void BareFrame() {
        renderer->BeginFrame();
        renderer->Clear({0, 0, 0, 255});
        ImageStyle image;
        image.tint = {255, 255, 255, 255};
        TextStyle title;
        title.fontSize = titleSize;
        title.color = {255, 255, 255, 255};
        title.horizontal = HorizontalAlign::Center;
        title.vertical = VerticalAlign::Bottom;
        title.wrap = TextWrap::Words;
        for (const PictureCall& call : pictureCalls) renderer->DrawImage(*call.texture, call.rect, image);
        for (const TitleCall& call : titleCalls) renderer->DrawText(call.text, call.rect, title);
    }

    // As the first frame finds them: nothing rendered, nothing scaled.
    void MakeCold() {
        renderer->ClearCaches();
        SpriteTextures::Clear();
        for (auto& picture : pictures) picture->DropScaledCopies();
    }
};

enum class Path { Widgets, Bare };

void Draw(Screen& screen, Path path) {
    if (path == Path::Widgets)
        screen.WidgetFrame();
    else
        screen.BareFrame();
}

void Warm(benchmark::State& state, bool withLabels, Path path) {
    Screen screen(withLabels);
    Draw(screen, path);
    for (auto _ : state) Draw(screen, path);
}

void Cold(benchmark::State& state, Path path) {
    Screen screen(true);
    for (auto _ : state) {
        state.PauseTiming();
        screen.MakeCold();
        state.ResumeTiming();
        Draw(screen, path);
    }
}

void ImagesOnlyWidgets(benchmark::State& state) { Warm(state, false, Path::Widgets); }
void ImagesOnlyBare(benchmark::State& state) { Warm(state, false, Path::Bare); }
void ImagesAndLabelsWarmWidgets(benchmark::State& state) { Warm(state, true, Path::Widgets); }
void ImagesAndLabelsWarmBare(benchmark::State& state) { Warm(state, true, Path::Bare); }
void FirstFrameColdWidgets(benchmark::State& state) { Cold(state, Path::Widgets); }
void FirstFrameColdBare(benchmark::State& state) { Cold(state, Path::Bare); }

// The console table as usual, and each benchmark's median kept for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}  // plain text: the output is mostly kept in files
    std::map<std::string, double> medianMs;

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medianMs[run.run_name.function_name] = run.GetAdjustedRealTime();
    }

    void PrintRatio(const char* what, const std::string& widgets, const std::string& bare) const {
        const auto w = medianMs.find(widgets), b = medianMs.find(bare);
        if (w == medianMs.end() || b == medianMs.end()) return;
        std::printf("%-28s widgets %7.2f ms   bare renderer %7.2f ms   ratio %.2f\n", what, w->second, b->second,
                    w->second / b->second);
    }
};
}  // namespace

// Five repetitions each, in random interleaved order (so neither path always runs first on a warmer
// machine); medians compared.
#define WIDGETS_BENCH(name) BENCHMARK(name)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)
WIDGETS_BENCH(ImagesOnlyWidgets);
WIDGETS_BENCH(ImagesOnlyBare);
WIDGETS_BENCH(ImagesAndLabelsWarmWidgets);
WIDGETS_BENCH(ImagesAndLabelsWarmBare);
WIDGETS_BENCH(FirstFrameColdWidgets);
WIDGETS_BENCH(FirstFrameColdBare);

int main(int argc, char** argv) {
    // Interleaved unless the command line says otherwise (a later flag wins).
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> args(argv, argv + argc);
    args.insert(args.begin() + 1, interleave);
    int argCount = static_cast<int>(args.size());
    benchmark::Initialize(&argCount, args.data());
    if (benchmark::ReportUnrecognizedArguments(argCount, args.data())) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("\n500 thumbnails, 500 distinct pictures (medians of 5):\n");
    reporter.PrintRatio("images only, warm", "ImagesOnlyWidgets", "ImagesOnlyBare");
    reporter.PrintRatio("images and labels, warm", "ImagesAndLabelsWarmWidgets", "ImagesAndLabelsWarmBare");
    reporter.PrintRatio("first frame, cold caches", "FirstFrameColdWidgets", "FirstFrameColdBare");
    return 0;
}
