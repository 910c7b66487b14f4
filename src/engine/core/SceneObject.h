#pragma once
// A scene object: a name, its own active flag, an ordered list of children (the sibling order is
// the drawing and layout order), components, and the scene it belongs to (or the survivors' area
// once marked to survive scene changes). Objects are owned by their parent, roots by their scene.

#include "engine/core/Component.h"
#include "engine/core/LifeToken.h"
#include "engine/core/Transform.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

class Scene;

enum class IncludeInactive { No, Yes };

class SceneObject {
public:
    // Creates an object under `parent`, or as a root of the scene being built (or the active scene).
    static SceneObject& Create(std::string name, SceneObject* parent = nullptr);
    // Marks the object and its subtree destroyed at once; it is removed at the end of the frame.
    static void Destroy(SceneObject* object);
    static void Destroy(Component* component);
    // Moves a root object (or the root of the given object) to the survivors' area.
    static void DontDestroyOnLoad(SceneObject& object);

    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;
    ~SceneObject();

    std::string name;
    Transform transform{*this};

    bool IsActiveSelf() const { return activeSelf; }
    bool IsActiveInHierarchy() const;
    void SetActive(bool active);
    // SetActive on each in turn, each object and what its switch reaches asked for from memory a
    // few objects ahead (thousands switched at once would otherwise wait for each in turn).
    static void SetActiveEach(std::span<SceneObject* const> objects, bool active);
    bool IsDestroyed() const { return destroyed; }

    Scene* GetScene() const { return scene; }
    SceneObject* Parent() const { return parent; }
    // Re-parents (nullptr: a root of its scene), keeping the local transform; the object goes last.
    void SetParent(SceneObject* newParent);

    std::size_t ChildCount() const { return children.size(); }
    // Changes whenever a child comes, goes, moves among its siblings, is activated or deactivated,
    // or gains or loses a component, so what is worked out from the children (a layout) can be
    // kept until then.
    std::uint64_t ChildrenVersion() const { return childrenVersion; }
    // Changes whenever any object anywhere changes as a child (see ChildrenVersion): a walk that
    // finds it unchanged knows no object was switched, moved or destroyed meanwhile.
    static std::uint64_t TreeVersion() { return treeVersion; }
    SceneObject* GetChild(std::size_t index) const;
    std::size_t GetSiblingIndex() const;
    void SetSiblingIndex(std::size_t index);
    void SetAsLastSibling();
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    // Moves these children to the end in this order, as SetAsLastSibling on each in turn would,
    // in one pass over the children (a long row reordered at once stays cheap): the others keep
    // their order before them, a child listed twice ends at its last place, non-children are skipped.
    void MoveChildrenToEnd(std::span<SceneObject* const> sequence);
    // A child by path of names joined by "/", e.g. "UnderBar/PlayButton"; inactive children count.
    SceneObject* Find(std::string_view path) const;
    // The path of names from the root, joined by "/".
    std::string Path() const;

    template <class T, class... Args>
    T& AddComponent(Args&&... args);

    template <class T>
    T* GetComponent() const;
    template <class T>
    std::vector<T*> GetComponents() const;
    template <class T>
    T* GetComponentInChildren(IncludeInactive include = IncludeInactive::No) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(IncludeInactive include = IncludeInactive::No) const;
    template <class T>
    T* GetComponentInParent() const;

    const std::vector<std::unique_ptr<Component>>& Components() const { return components; }
    const std::vector<std::unique_ptr<SceneObject>>& Children() const { return children; }
    const std::shared_ptr<LifeToken>& Life() const { return life; }
    // How many components of this object, and of its whole subtree, switching it on or off may
    // have a step to run for (see Component's quiet components).
    std::uint32_t OwnSteps() const { return ownSteps; }
    std::uint32_t StepsBelow() const { return stepsBelow; }

    // Visits this object and its subtree depth-first in sibling order.
    void Visit(const std::function<void(SceneObject&)>& visitor, IncludeInactive include = IncludeInactive::Yes);

private:
    friend class Scene;
    friend class SceneManager;
    friend class Lifecycle;

    SceneObject(std::string name, Scene* scene);
    void Attach(std::unique_ptr<Component> component, DeclaredSteps steps);
    std::unique_ptr<SceneObject> Detach();
    static constexpr std::size_t fewToMove = 16;
    // Room made for the first child or component: most objects have a few (one allocation for
    // them, not one for each doubling).
    static constexpr std::size_t firstRoom = 4;
    void MoveFewChildrenToEnd(std::span<SceneObject* const> sequence);
    std::vector<std::unique_ptr<SceneObject>>& Siblings() const;
    void SetSceneRecursive(Scene* newScene);
    // Runs the enable or disable steps of the subtree when its activity in the hierarchy changed.
    void ActivationChanged(bool wasActive);
    // This object changed as a child of its parent (listsMarked: the switch lists above it are
    // marked stale already).
    void ChangedAsChild(bool listsMarked = false) const;
    // Adds `delta` to the subtree counts of this object and its ancestors (see stepsBelow).
    void AddToStepsBelow(std::int32_t delta);
    // The components that switching this object on or off may run steps for: its own and, depth
    // first, those of the objects under it whose own flag is on, in order, passing over quiet
    // ones and subtrees with none; kept until something under it changes.
    const std::vector<Component*>& SwitchList();
    void CollectSwitchList(std::vector<Component*>& into);
    // Something under this object changed that its walk list (and its ancestors') depends on.
    void SwitchListsChanged();

    // What activation and deactivation read of each object, side by side: they pass over the
    // subtrees whose step count is zero without reaching their objects and components (with
    // thousands of objects switched at once, reaching each in memory is what costs).
    bool activeSelf = true;
    bool destroyed = false;  // the life token's flag, kept here too so that walks need not reach it
    std::uint32_t ownSteps = 0;
    std::uint32_t stepsBelow = 0;
    SceneObject* parent = nullptr;
    std::vector<std::unique_ptr<SceneObject>> children;
    std::vector<std::unique_ptr<Component>> components;
    bool switchListStale = true;
    std::vector<Component*> switchList;
    std::shared_ptr<LifeToken> life = std::make_shared<LifeToken>();
    Scene* scene = nullptr;
    mutable std::uint64_t childrenVersion = 0;
    static inline std::uint64_t treeVersion = 0;
    bool awaitsDeferredSteps = false;  // made during a deferral, its components' steps not yet run
    // Its place in the sequence its parent is moving to the end; only set while that runs.
    static constexpr std::size_t NotMoving = static_cast<std::size_t>(-1);
    std::size_t movingPlace = NotMoving;
};

// A prefab function builds a fresh subtree under `parent` and returns its root.
using Prefab = std::function<SceneObject&(SceneObject* parent)>;
// Builds a copy from a prefab; the copy's components are created after the whole subtree exists.
SceneObject& Instantiate(const Prefab& prefab, SceneObject* parent = nullptr);

// ---- templates ----

template <class T, class... Args>
T& SceneObject::AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *component;
    Attach(std::move(component), DeclaredStepsOf<T>);
    return ref;
}

template <class T>
T* SceneObject::GetComponent() const {
    for (const auto& c : components)
        if (!c->IsDestroyed())
            if (auto* typed = dynamic_cast<T*>(c.get())) return typed;
    return nullptr;
}

template <class T>
std::vector<T*> SceneObject::GetComponents() const {
    std::vector<T*> found;
    for (const auto& c : components)
        if (!c->IsDestroyed())
            if (auto* typed = dynamic_cast<T*>(c.get())) found.push_back(typed);
    return found;
}

template <class T>
T* SceneObject::GetComponentInChildren(IncludeInactive include) const {
    if (IsDestroyed() || (include == IncludeInactive::No && !IsActiveInHierarchy())) return nullptr;
    if (T* own = GetComponent<T>()) return own;
    for (const auto& child : children)
        if (T* found = child->GetComponentInChildren<T>(include)) return found;
    return nullptr;
}

template <class T>
std::vector<T*> SceneObject::GetComponentsInChildren(IncludeInactive include) const {
    std::vector<T*> found;
    const_cast<SceneObject*>(this)->Visit(
        [&](SceneObject& object) {
            for (T* c : object.GetComponents<T>()) found.push_back(c);
        },
        include);
    return found;
}

template <class T>
T* SceneObject::GetComponentInParent() const {
    for (const SceneObject* object = this; object; object = object->parent)
        if (!object->IsDestroyed())
            if (T* found = object->GetComponent<T>()) return found;
    return nullptr;
}

template <class T>
T* Component::GetComponent() const {
    return object->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return object->GetComponentInChildren<T>(includeInactive ? IncludeInactive::Yes : IncludeInactive::No);
}
template <class T>
T* Component::GetComponentInParent() const {
    return object->GetComponentInParent<T>();
}
