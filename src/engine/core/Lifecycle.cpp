#include "engine/core/Lifecycle.h"

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Task.h"

#include <algorithm>
#include <cstdint>

namespace {
constexpr std::size_t NoSlot = static_cast<std::size_t>(-1);

struct State {
    std::vector<Component*> updates;      // null entries are holes left by disabled components
    std::vector<Component*> lateUpdates;
    std::size_t updateHoles = 0;
    std::size_t lateUpdateHoles = 0;
    // Components enabled before their start; a component freed while in it takes itself out
    // (Component::startSlot), so none needs a life token for being here.
    std::vector<Component*> pendingStarts;
    int deferralDepth = 0;
    // An object made or changed during a deferral: its own components, or (switched on) its subtree's.
    struct Deferred {
        WeakRef<SceneObject> object;
        bool subtree = false;
    };
    std::vector<Deferred> deferred;
    std::vector<Deferred> flushing;  // the batch a flush works through, kept for its room
    int iterating = 0;
    std::uint64_t made = 0;  // objects and components made so far
};

// Constant-initialised, so reaching it costs no check of whether it was made yet.
constinit State state;

State& S() { return state; }

// The walks go over a copy of the root's switch list, so handlers that change the tree cannot
// break them. The copies of the walks under way, one after the other in a buffer kept between walks
// (thousands of objects switched on or off one by one need no list of their own each). A step
// run by a walk may start another, whose snapshot goes after it and is dropped when it ends.
class Snapshot {
public:
    explicit Snapshot(const std::vector<Component*>& components) : begin(Buffer().size()) {
        Buffer().insert(Buffer().end(), components.begin(), components.end());
        end = Buffer().size();
    }
    ~Snapshot() { Buffer().resize(begin); }
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;

    std::size_t Size() const { return end - begin; }
    // By index: a nested walk may move the buffer.
    Component& operator[](std::size_t i) const { return *Buffer()[begin + i]; }

private:
    static std::vector<Component*>& Buffer() {
        static std::vector<Component*> buffer;
        return buffer;
    }
    std::size_t begin;
    std::size_t end;
};

// Whether no object has been switched, moved or destroyed since it was made: what was known then
// of objects' activity still holds, and they need not be reached again to know it.
class UnchangedTree {
public:
    bool operator()() const { return SceneObject::TreeVersion() == atStart; }

private:
    std::uint64_t atStart = SceneObject::TreeVersion();
};

}  // namespace

Lifecycle::Deferral::Deferral() { ++S().deferralDepth; }

Lifecycle::Deferral::~Deferral() {
    if (--S().deferralDepth == 0) Flush();
}

void Lifecycle::Flush() {
    // Objects made while a deferred step ran are deferred again, so loop until none is left.
    // A flush never runs inside another: the depth is raised while it works.
    State& s = S();
    while (!s.deferred.empty()) {
        s.flushing.swap(s.deferred);
        ++s.deferralDepth;
        for (auto& entry : s.flushing) {
            SceneObject* object = entry.object.Get();
            if (!object) continue;
            // Its own components in their order; a subtree switched on then reaches the objects under
            // it made before the deferral (those made in it get their steps at their own entries).
            if (object->IsActiveInHierarchy()) ActivateComponents(*object);
            object->awaitsDeferredSteps = false;
            if (entry.subtree && object->IsActiveInHierarchy()) ActivateSubtree(*object, /*passOverAwaiting=*/true);
            // Those still not created (their object off) are counted, so that a switch on reaches them.
            for (const auto& component : object->Components())
                if (!component->created && !component->counted) Recount(*component);
        }
        s.flushing.clear();
        --s.deferralDepth;
    }
}

// An object deferred again right after itself (made, then given its components) is looked at
// once: the flush handles all of its components together.
void Lifecycle::Defer(SceneObject& object, bool subtree) {
    auto& deferred = S().deferred;
    if (!deferred.empty() && deferred.back().object.Get() == &object) {
        deferred.back().subtree = deferred.back().subtree || subtree;
        return;
    }
    deferred.push_back({&object, subtree});
}

void Lifecycle::ObjectCreated(SceneObject& object) {
    ++S().made;
    if (S().deferralDepth == 0) return;
    object.awaitsDeferredSteps = true;
    Defer(object);
}

void Lifecycle::ComponentAttached(Component& component) {
    ++S().made;
    SceneObject& object = component.Object();
    if (S().deferralDepth > 0) {
        // A quiet one made and created in the same deferral is never counted: the flush counts it
        // only if it is not created then (so that a switch on reaches it).
        if (!component.quiet) Recount(component);
        Defer(object);
        return;
    }
    Recount(component);
    if (!object.IsActiveInHierarchy()) return;
    Create(component);
    if (component.enabled && !component.IsDestroyed() && object.IsActiveInHierarchy()) Enable(component);
}

void Lifecycle::ActivateComponents(SceneObject& object) {
    // Index loop: a step may add components to the same object. Only a step that changed the
    // tree can have switched the object off, so the activity is looked at again only then.
    bool active = object.IsActiveInHierarchy();
    UnchangedTree unchanged;
    auto stillActive = [&] {
        if (unchanged()) return true;
        unchanged = UnchangedTree();
        return object.IsActiveInHierarchy();
    };
    for (std::size_t i = 0; i < object.Components().size() && active; ++i) {
        Component& component = *object.Components()[i];
        if (component.IsDestroyed()) continue;
        if (!component.created) {
            Create(component);
            active = stillActive();
        } else if (!component.counted) {
            continue;  // quiet
        }
        if (active && component.enabled && !component.running && !component.IsDestroyed()) {
            Enable(component);
            active = stillActive();
        }
    }
}

void Lifecycle::Activated(SceneObject& root) {
    if (S().deferralDepth > 0) {
        Defer(root, /*subtree=*/true);
        return;
    }
    ActivateSubtree(root);
}

void Lifecycle::ActivateSubtree(SceneObject& root, bool passOverAwaiting) {
    // As ActivateComponents does for each object in turn: a step may switch objects off or
    // destroy components further on, so each is looked at when its turn comes. A fresh switch list
    // holds only components whose objects are as active as the root just became, so until a step
    // changes the tree their objects (each another place in memory) need not be reached.
    const Snapshot components(root.SwitchList());
    const UnchangedTree unchanged;
    for (std::size_t i = 0; i < components.Size(); ++i) {
        Component& component = components[i];
        if (!component.counted || !(unchanged() || component.Object().IsActiveInHierarchy())) continue;
        if (passOverAwaiting && component.Object().awaitsDeferredSteps) continue;  // its own entry comes
        if (!component.created) {
            Create(component);
            if (!(unchanged() || component.Object().IsActiveInHierarchy())) continue;
        }
        if (component.enabled && !component.running && !component.IsDestroyed()) Enable(component);
    }
}

void Lifecycle::Deactivated(SceneObject& root) {
    const Snapshot components(root.SwitchList());
    const UnchangedTree unchanged;
    for (std::size_t i = 0; i < components.Size(); ++i) {
        Component& component = components[i];
        // Destroyed, quiet, or on again.
        if (!component.counted || (!unchanged() && component.Object().IsActiveInHierarchy())) continue;
        if (component.startedTasks) TaskScheduler::Instance().StopAll(&component);
        if (component.running) Disable(component);
    }
}

void Lifecycle::EnabledChanged(Component& component) {
    if (component.IsDestroyed() || !component.Object().IsActiveInHierarchy()) return;
    if (S().deferralDepth > 0) {
        Defer(component.Object());
        return;
    }
    if (component.enabled && !component.running) {
        if (!component.created) Create(component);
        if (component.enabled && !component.running) Enable(component);
    } else if (!component.enabled && component.running) {
        Disable(component);
    }
}

void Lifecycle::Create(Component& component) {
    component.created = true;
    Recount(component);
    component.OnCreate();
}

void Lifecycle::Recount(Component& component) {
    const bool quietNow = component.quiet && component.created && !component.startedTasks && !component.waitsToBeOn;
    const bool counts = !component.IsDestroyed() && !quietNow;
    if (counts == component.counted) return;
    component.counted = counts;
    SceneObject& object = component.Object();
    const std::int32_t delta = counts ? 1 : -1;
    object.ownSteps = static_cast<std::uint32_t>(static_cast<std::int64_t>(object.ownSteps) + delta);
    object.AddToStepsBelow(delta);
}

void Lifecycle::Enable(Component& component) {
    component.running = true;
    // A component joins the per-frame lists once it has started, so the update loop needs no
    // per-component check.
    if (component.started) {
        List(component);
    } else if (!component.awaitingStart) {
        component.awaitingStart = true;
        component.startSlot = S().pendingStarts.size();
        S().pendingStarts.push_back(&component);
        if (component.waitsToBeOn) {
            component.waitsToBeOn = false;
            Recount(component);
        }
    }
    component.OnEnable();
}

void Lifecycle::List(Component& component) {
    State& s = S();
    if (component.hasUpdate && component.updateSlot == NoSlot) {
        component.updateSlot = s.updates.size();
        s.updates.push_back(&component);
    }
    if (component.hasLateUpdate && component.lateUpdateSlot == NoSlot) {
        component.lateUpdateSlot = s.lateUpdates.size();
        s.lateUpdates.push_back(&component);
    }
}

void Lifecycle::Unlist(Component& component) {
    State& s = S();
    if (component.updateSlot != NoSlot) {
        s.updates[component.updateSlot] = nullptr;
        ++s.updateHoles;
        component.updateSlot = NoSlot;
    }
    if (component.lateUpdateSlot != NoSlot) {
        s.lateUpdates[component.lateUpdateSlot] = nullptr;
        ++s.lateUpdateHoles;
        component.lateUpdateSlot = NoSlot;
    }
}

void Lifecycle::Disable(Component& component) {
    component.running = false;
    Unlist(component);
    component.OnDisable();
}

void Lifecycle::MarkDestroyed(Component& component) {
    if (component.life) component.life->alive = false;
    component.destroyed = true;
    Recount(component);
    Unlist(component);
    TaskScheduler::Instance().StopAll(&component);
}

void Lifecycle::RunDestructionSteps(Component& component) {
    if (component.running) {
        component.running = false;
        component.OnDisable();
    }
    if (component.created) {
        component.created = false;
        component.OnDestroy();
    }
}

void Lifecycle::RunStarts() {
    State& s = S();
    // Nothing is freed while the starts run (only at the end of the frame), so the batch holds.
    std::vector<Component*> batch;
    batch.swap(s.pendingStarts);
    // The components of an object follow each other: its activity is looked up once for them.
    const SceneObject* lastObject = nullptr;
    bool lastActive = false;
    UnchangedTree unchanged;
    auto isOn = [&](const Component& component) {
        const SceneObject& object = component.Object();
        if (&object != lastObject || !unchanged()) {
            lastObject = &object;
            lastActive = object.IsActiveInHierarchy();
            unchanged = UnchangedTree();
        }
        return component.enabled && lastActive;
    };
    for (Component* component : batch) {
        if (!component) continue;
        component->awaitingStart = false;
        if (component->started || component->IsDestroyed()) continue;
        // Switched off before its first frame: it starts in the first frame after it is on again.
        if (component->quiet && !isOn(*component)) {
            component->running = false;
            component->waitsToBeOn = true;
            Recount(*component);
            continue;
        }
        if (!component->running) continue;
        component->started = true;
        Recount(*component);
        List(*component);
        component->OnStart();
    }
}


void Lifecycle::RunUpdates() {
    State& s = S();
    const std::size_t count = s.updates.size();
    for (std::size_t i = 0; i < count; ++i) {
        Component* component = s.updates[i];
        if (component) component->Update();
    }
    Repack(s.updates, s.updateHoles, false);
}

void Lifecycle::RunLateUpdates() {
    State& s = S();
    const std::size_t count = s.lateUpdates.size();
    for (std::size_t i = 0; i < count; ++i) {
        Component* component = s.lateUpdates[i];
        if (component) component->LateUpdate();
    }
    Repack(s.lateUpdates, s.lateUpdateHoles, true);
}

void Lifecycle::Repack(std::vector<Component*>& list, std::size_t& holes, bool late) {
    if (holes == 0) return;
    std::size_t out = 0;
    for (Component* component : list) {
        if (!component) continue;
        (late ? component->lateUpdateSlot : component->updateSlot) = out;
        list[out++] = component;
    }
    list.resize(out);
    holes = 0;
}

std::size_t Lifecycle::UpdateCount() { return S().updates.size() - S().updateHoles; }

const Component* Lifecycle::FirstAwake() {
    const State& s = S();
    for (const Component* component : s.pendingStarts)
        if (component) return component;
    for (const auto* list : {&s.updates, &s.lateUpdates})
        for (const Component* component : *list)
            if (component && !component->IsAtRest()) return component;
    return nullptr;
}

std::uint64_t Lifecycle::MadeCount() { return S().made; }

void Lifecycle::Reset() { S() = State{}; }

void Lifecycle::Freed(Component& component) {
    auto& pending = S().pendingStarts;
    if (component.awaitingStart && component.startSlot < pending.size() && pending[component.startSlot] == &component)
        pending[component.startSlot] = nullptr;
}
