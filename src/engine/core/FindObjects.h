#pragma once
// Finding components by type among every loaded scene and the survivors' area.

#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"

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
