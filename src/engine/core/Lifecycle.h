#pragma once
// The engine's bookkeeping of component lifecycle steps: the per-frame lists, the pending starts,
// activation and deactivation propagation, and deferral during scene builds and prefab copies.
// Propagation takes a snapshot of the subtree first, so handlers that change the tree while it
// runs cannot invalidate the walk.

#include "engine/core/LifeToken.h"

#include <vector>

class Component;
class SceneObject;

class Lifecycle {
public:
    // While at least one deferral is open, new components and activations wait; when the last one
    // closes, the objects made meanwhile get their steps in creation order.
    class Deferral {
    public:
        Deferral();
        ~Deferral();
        Deferral(const Deferral&) = delete;
        Deferral& operator=(const Deferral&) = delete;
    };

    static void ComponentAttached(Component& component);
    static void ObjectCreated(SceneObject& object);
    static void Activated(SceneObject& root);
    static void Deactivated(SceneObject& root);
    static void EnabledChanged(Component& component);
    // Marks destroyed: leaves the per-frame lists and drops its tasks at once.
    static void MarkDestroyed(Component& component);
    // Runs the disable and destruction steps (at the end of the frame).
    static void RunDestructionSteps(Component& component);
    // Counts the component in its object's step counts, or takes it out, after a change that can
    // make it quiet or not: created, started, a task started, destroyed.
    static void Recount(Component& component);
    // The component's memory goes: nothing may keep pointing at it.
    static void Freed(Component& component);

    static void RunStarts();
    static void RunUpdates();
    static void RunLateUpdates();

    static void Reset();
    static std::size_t UpdateCount();
    // The first component that wants the next frame: one waiting for its start, or a running one
    // whose updates are not at rest (Component::IsAtRest). Null when all rest.
    static const Component* FirstAwake();
    // Objects and components made so far (making one changes no switch list, so the tree's
    // version does not count it).
    static std::uint64_t MadeCount();

private:
    static void Create(Component& component);
    static void Enable(Component& component);
    static void Disable(Component& component);
    static void List(Component& component);
    static void Unlist(Component& component);
    static void Flush();
    static void Defer(SceneObject& object, bool subtree = false);
    // The steps of a switched-on subtree (its root active); in a flush, objects made in the
    // deferral whose entries are still to come are passed over.
    static void ActivateSubtree(SceneObject& root, bool passOverAwaiting = false);
    // Closes the holes left by disabled components and renumbers the slots.
    static void Repack(std::vector<Component*>& list, std::size_t& holes, bool late);
    static void ActivateComponents(SceneObject& object);
};
