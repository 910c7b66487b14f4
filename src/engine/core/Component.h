#pragma once
// A component gives a scene object behaviour. Lifecycle steps, in this order, per component:
//   OnCreate   once: when added to an object that is active in the hierarchy, otherwise when that
//              object first becomes active (during a scene build or a prefab copy: after the whole
//              build, so partners set by the builder are in place)
//   OnEnable   each time the component is enabled while its object is active in the hierarchy
//   OnStart    once, at the start of the first frame in which it is enabled
//   Update     every frame while enabled
//   LateUpdate every frame, after all updates
//   OnDisable  when disabled, deactivated, or before destruction
//   OnDestroy  when the object (or the component) is removed at the end of the frame
// Tasks started on a component are dropped when its object is destroyed or deactivated.

#include "engine/core/LifeToken.h"
#include "engine/core/Task.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

class SceneObject;
class Transform;

class Component {
public:
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    virtual ~Component();

    SceneObject& Object() const { return *object; }
    Transform& GetTransform() const;
    const std::string& Name() const;

    bool IsEnabled() const { return enabled; }
    void SetEnabled(bool value);
    // Enabled, and its object active in the hierarchy, and not destroyed.
    bool IsActiveAndEnabled() const;
    bool IsDestroyed() const { return destroyed; }

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;

    // Runs the task at once until its first wait; later resumed by the engine's frame loop.
    TaskId StartTask(Task task);
    void StopTask(TaskId id);
    void StopAllTasks();

    // The kind shown in scene dumps; defaults to the class name.
    virtual std::string KindName() const;
    // State worth showing in scene dumps (automation): label texts, toggle states, fill amounts...
    virtual void Describe(nlohmann::ordered_json& /*out*/) const {}

    // Made when first asked for (most components are never referred to weakly).
    const std::shared_ptr<LifeToken>& Life() const;

    // The lifecycle steps; public so that the engine can tell at compile time which steps a class
    // declares. Only the engine calls them.
    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void OnStart() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    // Whether this component's Update and LateUpdate have nothing to do until something else
    // happens: input, a task, a change of the tree, another component at work. While every
    // running component is at rest (and nothing else happens) a window run stops making frames
    // until the next event or timer. The default keeps frames coming, which is always correct: a
    // component that moves, fades, plays or polls on its own stays as it is; one that only reacts
    // says so.
    virtual bool IsAtRest() const { return false; }

private:
    friend class SceneObject;
    friend class Lifecycle;

    SceneObject* object = nullptr;
    mutable std::shared_ptr<LifeToken> life;
    bool enabled = true;
    bool created = false;
    // OnEnable ran and OnDisable has not: it is in the update lists. Not kept for a quiet
    // component once passed over (it has no steps and no lists for it to matter).
    bool running = false;
    bool started = false;
    bool awaitingStart = false;  // in the list of components to start: enabled again, it is not listed twice
    std::size_t startSlot = 0;   // its place in that list
    bool hasUpdate = false;
    bool hasLateUpdate = false;
    bool removed = false;  // Destroy(component) was called
    bool destroyed = false;  // the life token's flag, kept here too so that walks need not reach it
    bool startedTasks = false;  // it has started a task, so deactivating it has tasks to look for
    // Its class declares none of OnEnable, OnDisable, Update and LateUpdate: once created,
    // switching its object on or off has nothing to run for it, and it is passed over. Its start
    // looks whether it is on then; found off, it waits to be reached by the next switch on.
    bool quiet = false;
    bool waitsToBeOn = false;
    bool counted = false;  // counted in its object's StepsBelow (see Lifecycle::Recount)
    std::size_t updateSlot = static_cast<std::size_t>(-1);
    std::size_t lateUpdateSlot = static_cast<std::size_t>(-1);
};

// Whether T (or a base between it and Component) declares its own step; the engine keeps only
// those components in its per-frame lists.
template <class T>
constexpr bool DeclaresUpdate = !std::is_same_v<decltype(&T::Update), void (Component::*)()>;
template <class T>
constexpr bool DeclaresLateUpdate = !std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>;
template <class T>
constexpr bool DeclaresOnEnable = !std::is_same_v<decltype(&T::OnEnable), void (Component::*)()>;
template <class T>
constexpr bool DeclaresOnDisable = !std::is_same_v<decltype(&T::OnDisable), void (Component::*)()>;

// What a component's class declares, as far as the engine's bookkeeping cares.
struct DeclaredSteps {
    bool update = false;
    bool lateUpdate = false;
    bool enableOrDisable = false;
};
template <class T>
constexpr DeclaredSteps DeclaredStepsOf{DeclaresUpdate<T>, DeclaresLateUpdate<T>, DeclaresOnEnable<T> || DeclaresOnDisable<T>};

// The member templates above need the full scene object; including it here means every user of a
// component gets their definitions.
#include "engine/core/SceneObject.h"
