/*
 * Queues scene loads and unloads, runs them in a later frame, and frees what was destroyed once
 * its destruction steps have run. A request travels from LoadScene or UnloadScene through
 * ProcessRequests to Load or Unload, which report back through the shared operation. Unloading
 * merely marks objects and queues them; RemoveDestroyed then detaches and frees them and drops the
 * emptied scenes. All of this works on one process-wide state without locks, so calls belong on
 * one thread.
 */
#include "engine/core/SceneManager.h"

#include "engine/core/Lifecycle.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

#include <algorithm>

namespace {
struct State {
    std::map<std::string, SceneManager::Builder> builders;
    std::vector<std::unique_ptr<Scene>> loaded;
    std::unique_ptr<Scene> survivors;
    // Points into loaded without owning, so it must be cleared or moved on before that scene is
    // freed.
    Scene* active = nullptr;
    Scene* building = nullptr;
    std::unique_ptr<Scene> untitled;  // roots made before any scene is loaded
    Event<Scene&, LoadSceneMode> sceneLoaded;
    std::vector<SceneObject*> destroyedObjects;
    std::vector<Component*> destroyedComponents;
};

// Built on first use, so builders can be registered during static initialisation.
State& S() {
    static State state;
    return state;
}

}  // namespace

void SceneManager::Register(const std::string& name, Builder builder) { S().builders[name] = std::move(builder); }

bool SceneManager::IsRegistered(const std::string& name) { return S().builders.count(name) > 0; }

std::vector<SceneManager::Request>& SceneManager::Requests() {
    static std::vector<Request> requests;
    return requests;
}

std::shared_ptr<SceneOperation> SceneManager::LoadScene(const std::string& name, LoadSceneMode mode) {
    auto operation = std::make_shared<SceneOperation>();
    Requests().push_back({name, mode, false, Time::FrameCount(), operation, nullptr});
    return operation;
}

std::shared_ptr<SceneOperation> SceneManager::UnloadScene(const std::string& name) {
    auto operation = std::make_shared<SceneOperation>();
    Requests().push_back({name, LoadSceneMode::Additive, true, Time::FrameCount(), operation, nullptr});
    return operation;
}

std::shared_ptr<SceneOperation> SceneManager::UnloadScene(Scene& scene) {
    auto operation = std::make_shared<SceneOperation>();
    // The address is kept for comparison alone, since the scene may be freed before the request
    // runs; the name serves the warning.
    Requests().push_back({scene.Name(), LoadSceneMode::Additive, true, Time::FrameCount(), operation, &scene});
    return operation;
}

std::vector<Scene*> SceneManager::GetScenesByName(const std::string& name) {
    std::vector<Scene*> scenes;
    for (auto& scene : S().loaded)
        if (scene->loaded && scene->Name() == name) scenes.push_back(scene.get());
    return scenes;
}

Scene* SceneManager::ActiveScene() { return S().active; }

Scene* SceneManager::GetSceneByName(const std::string& name) {
    for (auto& scene : S().loaded)
        if (scene->loaded && scene->Name() == name) return scene.get();
    return nullptr;
}

// Includes scenes still being built or waiting for removal, whatever their loaded flag. The
// survivors' area is created here if it doesn't exist yet.
std::vector<Scene*> SceneManager::AllScenes() {
    std::vector<Scene*> scenes;
    for (auto& scene : S().loaded) scenes.push_back(scene.get());
    if (S().untitled) scenes.push_back(S().untitled.get());
    scenes.push_back(&Survivors());
    return scenes;
}

Scene& SceneManager::Survivors() {
    if (!S().survivors) {
        S().survivors = std::make_unique<Scene>("DontDestroyOnLoad");
        S().survivors->loaded = true;
    }
    return *S().survivors;
}

Event<Scene&, LoadSceneMode>& SceneManager::SceneLoaded() { return S().sceneLoaded; }

// The scene being built comes first, so roots made by an additive scene's builder land in it and
// not in the active scene.
Scene& SceneManager::CreationTarget() {
    if (S().building) return *S().building;
    if (S().active) return *S().active;
    if (!S().untitled) {
        S().untitled = std::make_unique<Scene>("Untitled");
        S().untitled->loaded = true;
    }
    return *S().untitled;
}

void SceneManager::ProcessRequests() {
    // Only requests made in an earlier frame run now; one made during this step waits a frame.
    auto& requests = Requests();
    const std::uint64_t frame = Time::FrameCount();
    std::vector<Request> due;
    // Due requests go to the back, both groups keeping their order: in frame 7, stamps 6, 7, 6
    // become 7 | 6, 6. They are moved out before running because a builder or handler may add to
    // the list.
    auto split = std::stable_partition(requests.begin(), requests.end(),
                                       [frame](const Request& r) { return r.frame >= frame; });
    std::move(split, requests.end(), std::back_inserter(due));
    requests.erase(split, requests.end());
    for (const auto& request : due) {
        if (request.unload)
            Unload(request);
        else
            Load(request);
    }
}

void SceneManager::DestroyScene(Scene& scene) {
    for (auto& root : scene.roots) SceneObject::Destroy(root.get());
    scene.loaded = false;
}

void SceneManager::Load(const Request& request) {
    auto it = S().builders.find(request.name);
    if (it == S().builders.end()) {
        Log::Error("scene '{}' is not registered", request.name);
        request.operation->failed = true;
        request.operation->isDone = true;
        return;
    }
    // The old scenes are marked before the new one joins the list, or it would be destroyed too.
    // They stay in the list until RemoveDestroyed.
    if (request.mode == LoadSceneMode::Single) {
        for (auto& scene : S().loaded) DestroyScene(*scene);
        if (S().untitled) DestroyScene(*S().untitled);
    }
    auto scene = std::make_unique<Scene>(request.name);
    Scene& ref = *scene;
    S().loaded.push_back(std::move(scene));
    if (request.mode == LoadSceneMode::Single || !S().active) S().active = &ref;
    {
        // The block ends the deferral before the scene counts as loaded, so creation steps run
        // ahead of the event.
        Lifecycle::Deferral deferral;
        Scene* previous = S().building;
        S().building = &ref;
        it->second(ref);
        S().building = previous;
    }
    ref.loaded = true;
    request.operation->progress = 1;
    request.operation->isDone = true;
    S().sceneLoaded.Raise(ref, request.mode);
}

void SceneManager::Unload(const Request& request) {
    Scene* scene = nullptr;
    if (request.target) {
        // The scene may have gone since the request (a single load); then there is nothing to do.
        for (auto& loaded : S().loaded)
            if (loaded.get() == request.target && loaded->loaded) scene = loaded.get();
    } else {
        scene = GetSceneByName(request.name);
    }
    if (!scene) {
        Log::Warning("scene '{}' is not loaded", request.name);
        request.operation->failed = true;
        request.operation->isDone = true;
        return;
    }
    DestroyScene(*scene);
    // DestroyScene has cleared this scene's flag, so it can't be picked again. The loop runs to
    // the end, so the last loaded scene wins: with A, B, C loaded and the active A unloaded, C
    // becomes active.
    if (S().active == scene) {
        S().active = nullptr;
        for (auto& other : S().loaded)
            if (other->loaded) S().active = other.get();
    }
    request.operation->progress = 1;
    request.operation->isDone = true;
}

void SceneManager::QueueDestroyed(SceneObject* object) { S().destroyedObjects.push_back(object); }
void SceneManager::QueueDestroyed(Component* component) { S().destroyedComponents.push_back(component); }

void SceneManager::RemoveDestroyed() {
    State& s = S();
    // Destruction steps may destroy more; loop until nothing is queued.
    while (!s.destroyedObjects.empty() || !s.destroyedComponents.empty()) {
        // Swapping the queues out lets destruction steps queue more without disturbing these
        // loops; those entries wait for the next round.
        std::vector<SceneObject*> objects;
        objects.swap(s.destroyedObjects);
        std::vector<Component*> components;
        components.swap(s.destroyedComponents);

        // Components of objects that go anyway are handled with their object.
        for (Component* component : components) {
            if (component->Object().IsDestroyed()) continue;
            Lifecycle::RunDestructionSteps(*component);
        }
        // Steps run for the whole batch before this round frees anything, so they can still reach
        // one another's objects.
        for (SceneObject* object : objects)
            object->Visit([](SceneObject& o) {
                for (auto& component : o.Components()) Lifecycle::RunDestructionSteps(*component);
            });
        for (Component* component : components) {
            SceneObject& owner = component->Object();
            // An owner destroyed meanwhile frees the component along with itself.
            if (owner.IsDestroyed()) continue;
            auto& list = owner.components;
            list.erase(std::remove_if(list.begin(), list.end(), [component](const auto& c) { return c.get() == component; }),
                       list.end());
        }
        // Only the topmost destroyed objects are detached; their subtrees go with them.
        std::vector<std::unique_ptr<SceneObject>> doomed;
        // Detached objects are held until the loop ends, because a later entry may lie inside an
        // earlier one and still needs its parent pointer read.
        for (SceneObject* object : objects)
            if (!object->parent || !object->parent->IsDestroyed()) doomed.push_back(object->Detach());
        doomed.clear();
    }
    // Scenes whose objects are all gone leave the loaded list.
    std::erase_if(s.loaded, [&](const std::unique_ptr<Scene>& scene) {
        if (scene->loaded || !scene->roots.empty()) return false;
        if (s.active == scene.get()) s.active = nullptr;
        return true;
    });
    if (s.untitled && !s.untitled->loaded && s.untitled->roots.empty()) s.untitled.reset();
    if (!s.active && !s.loaded.empty()) s.active = s.loaded.back().get();
}

// Everything is marked first and freed in one RemoveDestroyed, so destruction steps run while the
// scenes still exist. Pending operations are dropped without being marked done.
void SceneManager::Reset() {
    State& s = S();
    Requests().clear();
    for (auto& scene : s.loaded) DestroyScene(*scene);
    if (s.untitled) DestroyScene(*s.untitled);
    if (s.survivors) DestroyScene(*s.survivors);
    RemoveDestroyed();
    s.loaded.clear();
    s.untitled.reset();
    s.survivors.reset();
    s.active = nullptr;
    s.building = nullptr;
    s.sceneLoaded.Clear();
}
