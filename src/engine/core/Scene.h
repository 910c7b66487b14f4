/*
 * Owns the root objects through unique pointers and leaves changes to SceneObject and
 * SceneManager, its friends.
 */
#pragma once
// A loaded scene: a name and its root objects in order.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"

class Scene {
public:
    explicit Scene(std::string name) : name(std::move(name)) {}
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    ~Scene();

    const std::string& Name() const { return name; }
    const std::vector<std::unique_ptr<SceneObject>>& Roots() const { return roots; }
    bool IsLoaded() const { return loaded; }

private:
    friend class SceneObject;
    friend class SceneManager;

    std::string name;
    std::vector<std::unique_ptr<SceneObject>> roots;
    // False while the builder runs, and false again from unloading until the scene is freed.
    bool loaded = false;
};
