/*
 * Draws each graphic that UiTree::Walk visits, in that order, and passes the clip to the renderer
 * only when it changes.
 */
#include "engine/widgets/UiRenderer.h"

#include "engine/core/Log.h"
#include "engine/platform/Display.h"
#include "engine/platform/Renderer.h"
#include "engine/widgets/Graphic.h"
#include "engine/widgets/UiTree.h"

void UiRenderer::Install() {
    if (installed) return;
    installed = true;
    Display::OnDraw().Add([](Renderer& renderer) { Draw(renderer); });
}

void UiRenderer::Draw(Renderer& renderer) {
    // Checked on each draw; if adding the fonts fails, the error is logged and drawing goes on.
    if (renderer.Fonts().FontCount() == 0)
        if (auto status = renderer.Fonts().AddDefaultFonts(); !status) Log::Error("ui: {}", status.Error());
    std::optional<Rect> clipped;
    bool anyClip = false;
    std::size_t count = 0;
    UiTree::Walk([&](Graphic& graphic, const Rect& rect, const std::optional<Rect>& outer) {
        const std::optional<Rect> clip = graphic.ClipsToRect() ? UiTree::Intersect(outer, rect) : outer;
        // Until anyClip is set the renderer's clip is unknown, so the first graphic sets it even
        // when it has none.
        if (clip != clipped || !anyClip) {
            if (clip) renderer.SetClip(RenderRect{clip->x, clip->y, clip->width, clip->height});
            else renderer.SetClip(std::nullopt);
            clipped = clip;
            anyClip = true;
        }
        graphic.Draw(renderer, rect);
        ++count;
    });
    // Keeps the last graphic's clip from cutting whatever is drawn next.
    renderer.SetClip(std::nullopt);
    lastDrawCount = count;
}
