// Cost of an offscreen 1280x720 frame holding 500 thumbnails (a 256x144 picture each, drawn
// scaled into its cell) with a title label each, all visible: images only, labels only, both with
// warm caches, and the first frame with cold caches.

#include "engine/platform/Renderer.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {
constexpr int columns = 25;
constexpr int rows = 20;
constexpr int thumbnails = columns * rows;

struct Scene {
    std::unique_ptr<Renderer> renderer = Renderer::CreateOffscreen(1280, 720);
    std::vector<std::shared_ptr<Texture>> pictures;
    std::vector<std::string> titles;

    Scene() {
        if (!renderer->Fonts().AddDefaultFonts().IsOk()) std::abort();
        const char* names[] = {"Twinkle Twinkle", "Baby Shark", "Bingo", "Wheels on the Bus", "Old MacDonald",
                               "작은 별", "小星星", "Frère Jacques", "Los pollitos", "Head Shoulders"};
        for (int i = 0; i < thumbnails; ++i) {
            std::vector<std::uint32_t> pixels(256 * 144);
            for (int p = 0; p < 256 * 144; ++p)
                pixels[p] = 0xFF000000u | static_cast<std::uint32_t>(((p % 256) * 7 + i * 13) & 0xFF) << 16 |
                            static_cast<std::uint32_t>(((p / 256) * 5 + i) & 0xFF) << 8 | static_cast<std::uint32_t>(i & 0xFF);
            pictures.push_back(Texture::FromPixels(256, 144, pixels));
            titles.push_back(std::string(names[i % 10]) + " " + std::to_string(i));
        }
    }

    static RenderRect Cell(int i) {
        const float w = 1280.0f / columns, h = 720.0f / rows;
        return {static_cast<float>(i % columns) * w, static_cast<float>(i / columns) * h, w, h};
    }

    void Draw(bool images, bool labels) {
        Renderer& r = *renderer;
        r.BeginFrame();
        r.Clear({250, 245, 230, 255});
        TextStyle style;
        style.fontSize = 9;
        style.horizontal = HorizontalAlign::Center;
        style.vertical = VerticalAlign::Middle;
        style.wrap = TextWrap::None;
        for (int i = 0; i < thumbnails; ++i) {
            const RenderRect cell = Cell(i);
            if (images) r.DrawImage(*pictures[i], {cell.x + 2, cell.y + 2, cell.width - 4, cell.height - 14});
            if (labels) r.DrawText(titles[i], {cell.x, cell.y + cell.height - 12, cell.width, 12}, style);
        }
    }

    void MakeCold() {
        renderer->ClearCaches();
        for (auto& picture : pictures) picture->DropScaledCopies();
    }
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

void ImagesOnly(benchmark::State& state) {
    Scene& s = TheScene();
    s.Draw(true, false);
    for (auto _ : state) s.Draw(true, false);
}

void LabelsOnlyWarm(benchmark::State& state) {
    Scene& s = TheScene();
    s.Draw(false, true);
    for (auto _ : state) s.Draw(false, true);
    // Pixels blended per frame, to compare with the images' 500 x 47 x 22.
    double covered = 0, boxes = 0;
    for (const std::string& title : s.titles) {
        const TextMask* mask = s.renderer->Fonts().RenderLine(title, 9);
        boxes += mask->width * mask->height;
        for (const TextRun& run : mask->runs) covered += run.length;
    }
    state.counters["textPixels"] = covered;
    state.counters["textBoxPixels"] = boxes;
}

// The frame's fixed part: bars and background.
void EmptyFrame(benchmark::State& state) {
    Scene& s = TheScene();
    for (auto _ : state) s.Draw(false, false);
}

void ImagesAndLabelsWarm(benchmark::State& state) {
    Scene& s = TheScene();
    s.Draw(true, true);
    for (auto _ : state) s.Draw(true, true);
}

// Text rendered, laid out and pictures scaled from scratch; fonts stay open.
void FirstFrameColdCaches(benchmark::State& state) {
    Scene& s = TheScene();
    for (auto _ : state) {
        state.PauseTiming();
        s.MakeCold();
        state.ResumeTiming();
        s.Draw(true, true);
    }
}

// Only the labels from scratch (pictures already scaled): the text part of the first frame.
void FirstFrameColdTextOnly(benchmark::State& state) {
    Scene& s = TheScene();
    for (auto _ : state) {
        state.PauseTiming();
        s.renderer->ClearCaches();
        state.ResumeTiming();
        s.Draw(false, true);
    }
}
}  // namespace

BENCHMARK(EmptyFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(ImagesOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(LabelsOnlyWarm)->Unit(benchmark::kMillisecond);
BENCHMARK(ImagesAndLabelsWarm)->Unit(benchmark::kMillisecond);
BENCHMARK(FirstFrameColdCaches)->Unit(benchmark::kMillisecond);
BENCHMARK(FirstFrameColdTextOnly)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
