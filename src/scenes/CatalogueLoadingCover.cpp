/*
 * Builds the cover as a separate root object with its own canvas, centres three white dots on it
 * and registers them with a loading indicator. The component that hides the cover is added last,
 * when the tree is complete.
 */
#include "scenes/CatalogueLoadingCover.h"

#include "app/UnloadLoadingImage.h"
#include "engine/core/SceneObject.h"
#include "engine/widgets/Canvas.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/RectTransform.h"
#include "ui/LoadingIndicator.h"

#include <string>

namespace {
constexpr Color sky{0.55f, 0.8f, 1.0f, 1};
constexpr Color white{1, 1, 1, 1};
}  // namespace

SceneObject& BuildCatalogueLoadingCover() {
    SceneObject& cover = SceneObject::Create("LoadingCover");
    cover.AddComponent<RectTransform>().Stretch();
    cover.AddComponent<Canvas>().sortingOrder = 500;  // above the catalogue, below the popups
    cover.AddComponent<Image>().color = sky;  // takes every press while it shows

    SceneObject& dots = SceneObject::Create("Dots", &cover);
    dots.AddComponent<RectTransform>().Place({0.5f, 0.5f}, {0, 0}, {300, 80});
    auto& indicator = dots.AddComponent<LoadingIndicator>();
    for (int i = 0; i < 3; ++i) {
        SceneObject& dot = SceneObject::Create("Dot" + std::to_string(i), &dots);
        // The centres lie at -100, 0 and 100, so the 64-wide dots span -132 to 132 and fit the
        // 300-wide parent.
        dot.AddComponent<RectTransform>().Place({0.5f, 0.5f}, {-100.0f + 100.0f * static_cast<float>(i), 0}, {64, 64});
        auto& image = dot.AddComponent<Image>();
        image.color = white;
        // Half of the 64 side, which makes the square a circle.
        image.cornerRadius = 32;
        // Presses pass through the dots to the cover behind them.
        image.raycastTarget = false;
        indicator.dots.emplace_back(&image);
    }
    cover.AddComponent<UnloadLoadingImage>();
    return cover;
}
