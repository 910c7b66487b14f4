/*
 * Turns an object path into a pointer position and plays input there, running a frame after each
 * step so that press, movement and release fall in separate frames. Click, Drag and Wheel begin
 * with Find and return its error before sending any input; Type gets the same check through Click.
 * The position is taken once, so a target that moves during those frames is not followed.
 */
#include "engine/automation/PointerActions.h"

#include "engine/automation/AutomationServer.h"
#include "engine/core/Engine.h"
#include "engine/core/Input.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/Display.h"
#include "engine/widgets/EventSystem.h"
#include "engine/widgets/Graphic.h"
#include "engine/widgets/RectTransform.h"

#include <algorithm>

namespace {
// Climbs the parent chain from the object itself, so an object counts as within itself.
bool IsWithin(const SceneObject* object, const SceneObject* ancestor) {
    for (const SceneObject* at = object; at; at = at->Parent())
        if (at == ancestor) return true;
    return false;
}
}  // namespace

Result<PointerActions::Target> PointerActions::Find(const std::string& path) {
    SceneObject* object = AutomationServer::FindByPath(path);
    if (!object) return Fail("no object at path " + path);
    if (!object->IsActiveInHierarchy()) return Fail("object is inactive: " + path);
    if (!EventSystem::Current()) return Fail("no event system is running to take the pointer");
    const Rect rect = RectTransform::RectOf(*object);
    const float x = rect.x + rect.width / 2, y = rect.y + rect.height / 2;
    Graphic* hit = EventSystem::RaycastTopmost({x, y});
    if (!hit) return Fail("nothing to press at the centre of " + path);
    // A press on a label inside the button, or on the button around the label, is a press on it.
    const SceneObject* hitObject = &hit->Object();
    // Related in either direction passes; a sibling drawn over the centre fails, and the error
    // gives its path.
    if (!IsWithin(hitObject, object) && !IsWithin(object, hitObject)) return Fail("covered by " + hitObject->Path());
    return Target{object, x, y};
}

Status PointerActions::Click(const std::string& path) {
    auto target = Find(path);
    if (!target) return Fail(target.Error());
    const Target t = target.Value();
    Input::PointerDown(t.x, t.y);
    Engine::RunFrame();
    Input::PointerUp(t.x, t.y);
    Engine::RunFrame();
    return {};
}

Status PointerActions::Drag(const std::string& path, float dx, float dy, int frames) {
    auto target = Find(path);
    if (!target) return Fail(target.Error());
    const Target t = target.Value();
    // Zero or negative counts become one, which also keeps the division below valid.
    frames = std::max(frames, 1);
    Input::PointerDown(t.x, t.y);
    Engine::RunFrame();
    for (int i = 1; i <= frames; ++i) {
        // Measured from the start point rather than accumulated: dx 30 over 3 frames gives offsets
        // 10, 20 and 30, so the last move already sits where the release happens.
        const float f = static_cast<float>(i) / static_cast<float>(frames);
        Input::PointerMove(t.x + dx * f, t.y + dy * f);
        Engine::RunFrame();
    }
    Input::PointerUp(t.x + dx, t.y + dy);
    Engine::RunFrame();
    return {};
}

Status PointerActions::Wheel(const std::string& path, float notchesX, float notchesY) {
    auto target = Find(path);
    if (!target) return Fail(target.Error());
    Input::Wheel(target.Value().x, target.Value().y, notchesX, notchesY);
    Engine::RunFrame();
    return {};
}

Status PointerActions::Type(const std::string& path, const std::string& text) {
    // Click has run both its frames before the text is sent, so focus gained by the press is in
    // place.
    if (auto clicked = Click(path); !clicked) return clicked;
    Input::TypeText(text);
    Engine::RunFrame();
    return {};
}

Status PointerActions::Screenshot(const std::filesystem::path& pngPath) { return Display::Screenshot(pngPath); }
