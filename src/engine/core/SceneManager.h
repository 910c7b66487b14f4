#pragma once
// Scenes registered by name with a builder; loaded single (replacing every loaded scene but the
// survivors) or additive. A load asked for in one frame starts in the next frame's scene step and
// completes there: the builder runs, the new objects get their creation steps, and the
// scene-loaded event is raised. Unloads work the same way by name.

#include "engine/core/Event.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class Scene;
class Component;
class SceneObject;

enum class LoadSceneMode { Single, Additive };

struct SceneOperation {
    bool isDone = false;
    float progress = 0;
    bool failed = false;
};

class SceneManager {
public:
    using Builder = std::function<void(Scene&)>;

    static void Register(const std::string& name, Builder builder);
    static bool IsRegistered(const std::string& name);

    static std::shared_ptr<SceneOperation> LoadScene(const std::string& name, LoadSceneMode mode);
    // Unloads the first loaded scene of that name.
    static std::shared_ptr<SceneOperation> UnloadScene(const std::string& name);
    // Unloads exactly that scene (several copies of one scene may be loaded additively).
    static std::shared_ptr<SceneOperation> UnloadScene(Scene& scene);
    // Every loaded scene of that name, in load order.
    static std::vector<Scene*> GetScenesByName(const std::string& name);

    static Scene* ActiveScene();
    static Scene* GetSceneByName(const std::string& name);
    // Loaded scenes in load order, then the survivors' area.
    static std::vector<Scene*> AllScenes();
    static Scene& Survivors();

    static Event<Scene&, LoadSceneMode>& SceneLoaded();

    // The frame loop's scene step.
    static void ProcessRequests();
    // A load or unload is asked for and not done yet.
    static bool HasRequests() { return !Requests().empty(); }
    // The end of the frame: removes destroyed objects and components.
    static void RemoveDestroyed();

    // The scene new root objects go to: the one being built, else the active scene.
    static Scene& CreationTarget();

    // Unloads everything at once (tests and shutdown); builders stay registered.
    static void Reset();

    static void QueueDestroyed(SceneObject* object);
    static void QueueDestroyed(Component* component);

private:
    struct Request {
        std::string name;
        LoadSceneMode mode;
        bool unload;
        std::uint64_t frame;
        std::shared_ptr<SceneOperation> operation;
        Scene* target = nullptr;  // an exact scene to unload
    };
    static std::vector<Request>& Requests();
    static void Load(const Request& request);
    static void Unload(const Request& request);
    static void DestroyScene(Scene& scene);
};
