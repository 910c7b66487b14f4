// A 1280x720 offscreen screen holding 500 thumbnails (a picture and a title label each), drawn
// through the real widget tree: warm frames with and without the labels, and the first frame with
// cold caches.

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/platform/Renderer.h"
#include "engine/platform/Texture.h"
#include "engine/widgets/Canvas.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/RectTransform.h"
#include "engine/widgets/SpriteTextures.h"
#include "engine/widgets/Text.h"
#include "engine/widgets/UiRenderer.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {
constexpr int count = 500, columns = 25;
constexpr float cellWidth = 1280.0f / columns, cellHeight = 720.0f / (count / columns);

std::shared_ptr<Texture> Picture() {
    std::vector<std::uint32_t> pixels(320 * 180);
    for (int y = 0; y < 180; ++y)
        for (int x = 0; x < 320; ++x)
            pixels[static_cast<std::size_t>(y) * 320 + x] = 0xFF000000u | (static_cast<std::uint32_t>(x * 255 / 320) << 16) |
                                                            (static_cast<std::uint32_t>(y * 255 / 180) << 8) | 0x80u;
    return Texture::FromPixels(320, 180, pixels);
}

struct Screen {
    std::unique_ptr<Renderer> renderer = Renderer::CreateOffscreen(1280, 720);
    std::vector<Text*> labels;

    explicit Screen(bool withLabels) {
        Engine::Reset();
        Time::SetFixedStep(1.0 / 60.0);
        (void)renderer->Fonts().AddDefaultFonts();
        const auto picture = Picture();
        SceneObject& canvas = SceneObject::Create("Canvas");
        canvas.AddComponent<Canvas>();
        canvas.AddComponent<RectTransform>().Stretch();
        for (int i = 0; i < count; ++i) {
            SceneObject& thumb = SceneObject::Create("Thumb" + std::to_string(i), &canvas);
            thumb.AddComponent<RectTransform>().Place(
                {0, 0}, {static_cast<float>(i % columns) * cellWidth, static_cast<float>(i / columns) * cellHeight},
                {cellWidth - 2, cellHeight - 2});
            thumb.AddComponent<Image>().texture = picture;
            if (!withLabels) continue;
            SceneObject& title = SceneObject::Create("Title", &thumb);
            title.AddComponent<RectTransform>().Stretch(1, 20, 1, 1);
            auto& text = title.AddComponent<Text>();
            text.text = "Song " + std::to_string(i);
            text.fontSize = 11;
            text.color = Color{1, 1, 1, 1};
            text.alignment = TextAnchor::LowerCenter;
            labels.push_back(&text);
        }
        Engine::RunFrame();
    }
    ~Screen() { Engine::Reset(); }

    void Frame() {
        renderer->BeginFrame();
        renderer->Clear({0, 0, 0, 255});
        UiRenderer::Draw(*renderer);
    }
};

void Warm(benchmark::State& state, bool withLabels) {
    Screen screen(withLabels);
    screen.Frame();
    for (auto _ : state) screen.Frame();
    state.counters["graphics"] = static_cast<double>(UiRenderer::LastDrawCount());
}

void ImagesOnly(benchmark::State& state) { Warm(state, false); }
void ImagesAndLabelsWarm(benchmark::State& state) { Warm(state, true); }

void FirstFrameColdCaches(benchmark::State& state) {
    Screen screen(true);
    for (auto _ : state) {
        state.PauseTiming();
        screen.renderer->ClearCaches();
        SpriteTextures::Clear();
        state.ResumeTiming();
        screen.Frame();
    }
}
}  // namespace

BENCHMARK(ImagesOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(ImagesAndLabelsWarm)->Unit(benchmark::kMillisecond);
BENCHMARK(FirstFrameColdCaches)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
