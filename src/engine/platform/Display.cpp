/*
 * Picks a background colour from the cameras and draws a frame by clearing to it and raising
 * OnDraw with the renderer. Set must supply a renderer first: without one DrawFrame does nothing
 * and Screenshot fails.
 */
#include "engine/platform/Display.h"

#include "engine/core/Camera.h"
#include "engine/core/FindObjects.h"
#include "engine/platform/Renderer.h"

#include <algorithm>
#include <cmath>

namespace {
std::uint8_t Channel(float value) {
    // Clamping first keeps the result within 0 to 255; 0.5 gives 127.5, which lround takes to 128.
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

RenderColor ClearColor() {
    const Camera* deepest = nullptr;
    for (const Camera* camera : InSceneOrder(Camera::Instances())) {
        if (!camera->IsEnabled() || camera->clearFlags != CameraClearFlags::SolidColor) continue;
        // With >=, the later camera in scene order wins when depths are equal.
        if (!deepest || camera->depth >= deepest->depth) deepest = camera;
    }
    if (!deepest) return RenderColor{0, 0, 0, 255};
    const Color c = deepest->backgroundColor;
    return RenderColor{Channel(c.r), Channel(c.g), Channel(c.b), 255};
}
}  // namespace

void Display::Set(Renderer* currentRenderer, Window* currentWindow) {
    renderer = currentRenderer;
    window = currentWindow;
}

Event<Renderer&>& Display::OnDraw() {
    static Event<Renderer&> draw;
    return draw;
}

void Display::DrawFrame() {
    if (!renderer) return;
    renderer->BeginFrame();
    renderer->Clear(ClearColor());
    OnDraw().Raise(*renderer);
}

Status Display::Screenshot(const std::filesystem::path& path) {
    if (!renderer) return Fail("no screen to take a picture of");
    DrawFrame();
    return renderer->Screenshot(path);
}
