#pragma once
// Routes the pointer to widgets. When the pointer goes down, the topmost raycast target under it
// (the last one drawn, among active objects of enabled canvases) is hit; down, up and click go
// to the nearest object upwards from it that handles them, drags to the nearest one that handles
// drags. A click needs the release over the same click handler and no drag taken by another
// widget in between (dragging a scroll view over a button does not press the button). The wheel
// goes to the nearest scroll handler upwards from the target under the pointer.
//
// Scenes that show widgets carry one; when several exist (a popup scene over another scene) the
// first enabled one works and the others wait.

#include "engine/core/Component.h"
#include "engine/core/LifeToken.h"
#include "engine/core/Math.h"
#include "engine/widgets/PointerEvents.h"

#include <vector>

class Graphic;

class EventSystem : public Component {
public:
    static constexpr float dragThreshold = 10;  // reference units

    // The working event system, or null.
    static EventSystem* Current();
    // The topmost raycast target under a point (what a press there would hit).
    static Graphic* RaycastTopmost(Vector2 point);

    // The object that has the selection (the input field being typed into), or null.
    SceneObject* Selected() const { return selected.Get(); }
    void SetSelected(SceneObject* object);

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    // It acts on pointer input alone; a press held down keeps frames coming.
    bool IsAtRest() const override { return !pointerDown; }
    void Describe(nlohmann::ordered_json& out) const override;

    // Calls `call` on every enabled component of the object implementing T; false when none does.
    template <class T, class F>
    static bool Execute(SceneObject* object, F&& call);
    // The object itself or its nearest parent with an enabled component implementing T.
    template <class T>
    static SceneObject* HandlerUpwards(SceneObject* object);

private:
    void PointerWentDown(Vector2 at);
    void PointerMoved(Vector2 at);
    void PointerWentUp(Vector2 at);
    void WheelTurned(Vector2 at, Vector2 notches);
    PointerEventData EventAt(Vector2 at) const;

    WeakRef<SceneObject> hit;        // raycast target at the press
    WeakRef<SceneObject> press;      // receives up (and click when it is the click handler)
    WeakRef<SceneObject> clickTarget;
    WeakRef<SceneObject> dragTarget;
    WeakRef<SceneObject> selected;
    Vector2 pressPosition;
    Vector2 lastPosition;
    bool pointerDown = false;
    bool dragging = false;
    bool eligibleForClick = false;

    static inline std::vector<WeakRef<EventSystem>> instances;  // in order of enabling
};

// ---- templates ----

#include "engine/core/SceneObject.h"

template <class T, class F>
bool EventSystem::Execute(SceneObject* object, F&& call) {
    if (!object || object->IsDestroyed()) return false;
    bool any = false;
    std::vector<WeakRef<Component>> targets;
    for (Component* component : object->GetComponents<Component>())
        if (component->IsActiveAndEnabled() && dynamic_cast<T*>(component)) targets.emplace_back(component);
    for (auto& target : targets)
        if (Component* component = target.Get()) {
            any = true;
            call(*dynamic_cast<T*>(component));
        }
    return any;
}

template <class T>
SceneObject* EventSystem::HandlerUpwards(SceneObject* object) {
    for (SceneObject* at = object; at; at = at->Parent()) {
        if (at->IsDestroyed()) return nullptr;
        for (Component* component : at->GetComponents<Component>())
            if (component->IsActiveAndEnabled() && dynamic_cast<T*>(component)) return at;
    }
    return nullptr;
}
