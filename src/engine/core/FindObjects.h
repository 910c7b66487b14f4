#pragma once
// Finding components by type among every loaded scene and the survivors' area.

#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"

#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

template <class T>
std::vector<T*> FindObjectsOfType(IncludeInactive include = IncludeInactive::No) {
    std::vector<T*> found;
    for (Scene* scene : SceneManager::AllScenes())
        for (const auto& root : scene->Roots())
            for (T* component : root->GetComponentsInChildren<T>(include)) found.push_back(component);
    return found;
}

template <class T>
T* FindObjectOfType(IncludeInactive include = IncludeInactive::No) {
    for (Scene* scene : SceneManager::AllScenes())
        for (const auto& root : scene->Roots())
            if (T* component = root->GetComponentInChildren<T>(include)) return component;
    return nullptr;
}

// Where an object sits among the scenes FindObjectsOfType walks: its scene's place, its root's,
// then the sibling places down to it, so that ordering by it is the walk's order (depth first).
// Empty when its scene is not one of them.
std::vector<std::size_t> ScenePlace(const SceneObject& object);

// Of these components, the ones FindObjectsOfType<T>(include) gives, in its order. For classes
// that keep a list of their instances and are looked up every frame, this does not walk every
// object of every scene.
template <class T>
std::vector<T*> InSceneOrder(std::span<T* const> candidates, IncludeInactive include = IncludeInactive::No) {
    struct Found {
        std::vector<std::size_t> place;
        T* component;
    };
    std::vector<Found> found;
    for (T* component : candidates) {
        const SceneObject& object = component->Object();
        if (component->IsDestroyed() || object.IsDestroyed()) continue;
        if (include == IncludeInactive::No && !object.IsActiveInHierarchy()) continue;
        std::vector<std::size_t> place = ScenePlace(object);
        if (place.empty()) continue;
        const auto& components = object.Components();
        const auto own = std::find_if(components.begin(), components.end(), [component](const auto& c) { return c.get() == component; });
        place.push_back(static_cast<std::size_t>(own - components.begin()));  // its object's components in order
        found.push_back({std::move(place), component});
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.place < b.place; });
    std::vector<T*> ordered;
    ordered.reserve(found.size());
    for (const Found& f : found) ordered.push_back(f.component);
    return ordered;
}
