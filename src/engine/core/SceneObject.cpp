/*
 * Keeps the object tree and the bookkeeping that makes switching objects on and off cheap. Changes
 * to a child raise version counters and mark the cached switch lists above it stale; SwitchList
 * rebuilds one when it is next asked for, guided by the subtree step counts. Creation, attachment
 * and activation end in calls to Lifecycle, made after the tree is up to date. Destroying marks a
 * subtree at once, while SceneManager frees it later through Detach.
 */
#include "engine/core/SceneObject.h"

#include "engine/core/Lifecycle.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"

#include <algorithm>

SceneObject::SceneObject(std::string objectName, Scene* owningScene)
    : name(std::move(objectName)), scene(owningScene) {}

// The token falls first, so its holders see the object as gone while the rest is torn down.
// Clearing by hand frees children before components; the members' own order would do the reverse.
SceneObject::~SceneObject() {
    destroyed = true;
    life->alive = false;
    children.clear();
    components.clear();
}

SceneObject& SceneObject::Create(std::string name, SceneObject* parent) {
    if (parent && parent->IsDestroyed()) Log::Warning("object '{}' created under a destroyed parent", name);
    Scene* scene = parent ? parent->scene : &SceneManager::CreationTarget();
    std::unique_ptr<SceneObject> object(new SceneObject(std::move(name), scene));
    SceneObject& ref = *object;
    object->parent = parent;
    if (parent) {
        if (parent->children.empty()) parent->children.reserve(firstRoom);
        parent->children.push_back(std::move(object));
        // Its parent's switch lists stay as they are: an object with no components adds nothing to them.
        ++parent->childrenVersion;
    } else

        scene->roots.push_back(std::move(object));
    Lifecycle::ObjectCreated(ref);
    return ref;
}

void SceneObject::Destroy(SceneObject* object) {
    if (!object || object->IsDestroyed()) return;
    object->Visit([](SceneObject& o) {
        // A descendant destroyed earlier has had its components marked already and is skipped.
        if (o.IsDestroyed()) return;
        o.destroyed = true;
        o.life->alive = false;
        for (auto& component : o.components) Lifecycle::MarkDestroyed(*component);
    });
    object->ChangedAsChild();
    SceneManager::QueueDestroyed(object);
}

// The component stays in its owner's list, and so in memory, until RemoveDestroyed.
void SceneObject::Destroy(Component* component) {
    if (!component || component->IsDestroyed()) return;
    component->removed = true;
    component->Object().ChangedAsChild();
    Lifecycle::MarkDestroyed(*component);
    SceneManager::QueueDestroyed(component);
}

// Hands the whole tree from one root list to the other. No flags or parents change, so no enable
// or disable steps run.
void SceneObject::DontDestroyOnLoad(SceneObject& object) {
    SceneObject* root = &object;
    while (root->parent) root = root->parent;
    Scene& survivors = SceneManager::Survivors();
    if (root->scene == &survivors) return;
    auto& roots = root->scene->roots;
    auto it = std::find_if(roots.begin(), roots.end(), [root](const auto& r) { return r.get() == root; });
    if (it == roots.end()) return;
    std::unique_ptr<SceneObject> owned = std::move(*it);
    roots.erase(it);
    owned->SetSceneRecursive(&survivors);
    survivors.roots.push_back(std::move(owned));
}

void SceneObject::SetSceneRecursive(Scene* newScene) {
    scene = newScene;
    for (auto& child : children) child->SetSceneRecursive(newScene);
}

bool SceneObject::IsActiveInHierarchy() const {
    for (const SceneObject* o = this; o; o = o->parent)
        if (!o->activeSelf) return false;
    return true;
}

// Steps run just when activity in the hierarchy changes: switching a child on under an inactive
// parent sets its flag and raises the versions, yet starts nothing.
void SceneObject::SetActive(bool active) {
    if (activeSelf == active) return;
    // The ancestors do not change here: one walk up serves for before and after.
    const bool parentActive = !parent || parent->IsActiveInHierarchy();
    activeSelf = active;
    ChangedAsChild();
    if (IsDestroyed() || !parentActive) return;
    if (active)
        Lifecycle::Activated(*this);
    else
        Lifecycle::Deactivated(*this);
}

void SceneObject::SetActiveEach(std::span<SceneObject* const> objects, bool active) {
    // Three steps ahead, each reading what the one before brought: the object, its switch list,
    // the components on it. A prefetch of a stale list's entries is harmless.
    constexpr std::size_t objectAhead = 8, listAhead = 4, componentsAhead = 2;
    const std::size_t count = objects.size();
    for (std::size_t i = 0; i < count; ++i) {
        // Object 8 has its flags fetched at i = 0, its list at 4, its components at 6, and is
        // switched at 8.
        if (i + objectAhead < count && objects[i + objectAhead]) {
            __builtin_prefetch(&objects[i + objectAhead]->activeSelf);
            __builtin_prefetch(&objects[i + objectAhead]->switchList);
        }
        if (i + listAhead < count && objects[i + listAhead] && !objects[i + listAhead]->switchList.empty())
            __builtin_prefetch(objects[i + listAhead]->switchList.data());
        if (i + componentsAhead < count && objects[i + componentsAhead])
            for (const Component* component : objects[i + componentsAhead]->switchList) __builtin_prefetch(component);
        if (objects[i]) objects[i]->SetActive(active);
    }
}

void SceneObject::ActivationChanged(bool wasActive) {
    const bool isActive = IsActiveInHierarchy();
    if (IsDestroyed() || wasActive == isActive) return;
    if (isActive)
        Lifecycle::Activated(*this);
    else
        Lifecycle::Deactivated(*this);
}

// treeVersion rises for roots too. An object's own flag affects the lists above it but not its
// own, so marking starts at the parent.
void SceneObject::ChangedAsChild(bool listsMarked) const {
    ++treeVersion;
    if (!parent) return;
    ++parent->childrenVersion;
    if (!listsMarked) parent->SwitchListsChanged();
}

void SceneObject::AddToStepsBelow(std::int32_t delta) {
    for (SceneObject* o = this; o; o = o->parent) {
        // The sum is taken in 64 bits because delta may be negative: 5 with -2 gives 3.
        o->stepsBelow = static_cast<std::uint32_t>(static_cast<std::int64_t>(o->stepsBelow) + delta);
        o->switchListStale = true;
    }
}

// Every ancestor, not only up to one already stale: a list rebuilt leaves those under it stale.
void SceneObject::SwitchListsChanged() {
    for (SceneObject* o = this; o; o = o->parent) o->switchListStale = true;
}

// Skips the walk when the step count is zero. The reference points at the cache, so a later
// rebuild changes what it shows.
const std::vector<Component*>& SceneObject::SwitchList() {
    if (switchListStale) {
        switchList.clear();
        if (stepsBelow > 0) CollectSwitchList(switchList);
        switchListStale = false;
    }
    return switchList;
}

// With one counted component here, two under an inactive child and three under an active one, the
// list gets four entries, although stepsBelow is six.
void SceneObject::CollectSwitchList(std::vector<Component*>& into) {
    if (ownSteps > 0)
        for (const auto& component : components)
            if (component->counted) into.push_back(component.get());
    for (const auto& child : children)
        if (child->activeSelf && child->stepsBelow > 0) child->CollectSwitchList(into);
}

std::vector<std::unique_ptr<SceneObject>>& SceneObject::Siblings() const {
    return parent ? parent->children : scene->roots;
}

// The object must be among its siblings. parent is left set, since the notices and the count below
// still need it; SetParent replaces it afterwards.
std::unique_ptr<SceneObject> SceneObject::Detach() {
    auto& siblings = Siblings();
    auto it = std::find_if(siblings.begin(), siblings.end(), [this](const auto& s) { return s.get() == this; });
    std::unique_ptr<SceneObject> owned = std::move(*it);
    siblings.erase(it);
    ChangedAsChild();
    if (parent) parent->AddToStepsBelow(-static_cast<std::int32_t>(stepsBelow));
    return owned;
}

void SceneObject::SetParent(SceneObject* newParent) {
    if (newParent == parent) {
        SetAsLastSibling();
        return;
    }
    // Starts at newParent itself, so an object can't become its own child either.
    for (SceneObject* p = newParent; p; p = p->parent) {
        if (p == this) {
            Log::Error("cannot make '{}' a child of its own descendant", name);
            return;
        }
    }
    // Read before Detach, while the old ancestors still count. An active object moved under an
    // inactive parent gives true then false, so Deactivated is called at the end.
    const bool wasActive = IsActiveInHierarchy();
    std::unique_ptr<SceneObject> owned = Detach();
    parent = newParent;
    if (newParent) {
        SetSceneRecursive(newParent->scene);
        newParent->children.push_back(std::move(owned));
        ++newParent->childrenVersion;
        newParent->SwitchListsChanged();
        newParent->AddToStepsBelow(static_cast<std::int32_t>(stepsBelow));
    } else {
        scene->roots.push_back(std::move(owned));
    }
    ActivationChanged(wasActive);
}

SceneObject* SceneObject::GetChild(std::size_t index) const {
    return index < children.size() ? children[index].get() : nullptr;
}

std::size_t SceneObject::GetSiblingIndex() const {
    const auto& siblings = Siblings();
    for (std::size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == this) return i;
    return 0;
}

// index is the final position, counted after the object is taken out: moving A to 2 in A B C D
// gives B C D, then B C A D. Values past the end are clamped to the last place.
void SceneObject::SetSiblingIndex(std::size_t index) {
    auto& siblings = Siblings();
    const std::size_t current = GetSiblingIndex();
    index = std::min(index, siblings.size() - 1);
    if (index == current) return;
    std::unique_ptr<SceneObject> owned = std::move(siblings[current]);
    siblings.erase(siblings.begin() + static_cast<std::ptrdiff_t>(current));
    siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(index), std::move(owned));
    ChangedAsChild();
}

void SceneObject::SetAsLastSibling() { SetSiblingIndex(Siblings().size() - 1); }

void SceneObject::MoveChildrenToEnd(std::span<SceneObject* const> sequence) {
    if (sequence.size() <= fewToMove) {
        MoveFewChildrenToEnd(sequence);
        return;
    }
    // Each child notes its last place in the sequence, so the children are sorted out in one pass
    // with no look-up table (the sequence may hold thousands).
    bool anyMoving = false;
    // A repeated child overwrites its earlier place, so the last one counts: listed at 3 and 20,
    // it notes 20 and slot 3 stays empty.
    for (std::size_t place = 0; place < sequence.size(); ++place)
        if (sequence[place] && sequence[place]->parent == this) {
            sequence[place]->movingPlace = place;
            anyMoving = true;
        }
    if (!anyMoving) return;
    std::vector<std::unique_ptr<SceneObject>> reordered;
    reordered.reserve(children.size());
    std::vector<std::unique_ptr<SceneObject>> moved(sequence.size());
    for (auto& child : children) {
        const std::size_t place = child->movingPlace;
        child->movingPlace = NotMoving;
        if (place == NotMoving)
            reordered.push_back(std::move(child));
        else
            moved[place] = std::move(child);
    }
    for (auto& child : moved)
        if (child) reordered.push_back(std::move(child));
    children = std::move(reordered);
    ++childrenVersion;
    SwitchListsChanged();
}

// A few children are moved in turn by pointer alone: the other children (perhaps thousands) are
// not reached in memory.
void SceneObject::MoveFewChildrenToEnd(std::span<SceneObject* const> sequence) {
    bool moved = false;
    for (SceneObject* child : sequence) {
        auto it = std::find_if(children.begin(), children.end(), [child](const auto& c) { return c.get() == child; });
        if (it == children.end()) continue;
        // Shifts the rest left by one: moving B in A B C D gives A C D B. A child listed twice is
        // moved twice and ends at its last place.
        std::rotate(it, it + 1, children.end());
        moved = true;
    }
    if (!moved) return;
    ++childrenVersion;
    SwitchListsChanged();
}

// An empty path returns this object. Each part takes the first living child of that name and does
// not go back to try its namesakes, so a later one's children are not searched.
SceneObject* SceneObject::Find(std::string_view path) const {
    const SceneObject* current = this;
    while (!path.empty() && current) {
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        const SceneObject* next = nullptr;
        for (const auto& child : current->children) {
            if (!child->IsDestroyed() && child->name == part) {
                next = child.get();
                break;
            }
        }
        current = next;
    }
    return const_cast<SceneObject*>(current);
}

// The root's own name comes first, while Find on that root expects the path without it: "Root/A"
// here, "A" there.
std::string SceneObject::Path() const {
    return parent ? parent->Path() + "/" + name : name;
}

// With IncludeInactive::No, an object that is off or destroyed hides its whole subtree. Ancestors
// of the starting object are not checked.
void SceneObject::Visit(const std::function<void(SceneObject&)>& visitor, IncludeInactive include) {
    if (include == IncludeInactive::No && (!activeSelf || IsDestroyed())) return;
    visitor(*this);
    // Index loop: the visitor may add children.
    for (std::size_t i = 0; i < children.size(); ++i) children[i]->Visit(visitor, include);
}

// Flags and owner are set before Lifecycle hears of the component. On a destroyed object it is
// stored already destroyed and ComponentAttached is not called.
void SceneObject::Attach(std::unique_ptr<Component> component, DeclaredSteps steps) {
    Component& ref = *component;
    ref.object = this;
    ref.hasUpdate = steps.update;
    ref.hasLateUpdate = steps.lateUpdate;
    ref.quiet = !steps.update && !steps.lateUpdate && !steps.enableOrDisable;
    if (IsDestroyed()) ref.destroyed = true;
    if (components.empty()) components.reserve(firstRoom);
    components.push_back(std::move(component));
    // The switch lists change only if the component is counted, and counting it marks them.
    ChangedAsChild(/*listsMarked=*/true);
    if (!IsDestroyed()) Lifecycle::ComponentAttached(ref);
}

SceneObject& Instantiate(const Prefab& prefab, SceneObject* parent) {
    // Declared first so that it ends after prefab has returned the finished subtree.
    Lifecycle::Deferral deferral;
    return prefab(parent);
}
