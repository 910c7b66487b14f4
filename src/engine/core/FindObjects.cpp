/*
 * Climbs from the object to its root collecting sibling indices, adds the root's and the scene's
 * index, then reverses the list so that the scene compares first. For child 2 of child 3 of root 0
 * in scene 1, it collects 2, 3, 0, 1 and returns {1, 0, 3, 2}.
 */
#include "engine/core/FindObjects.h"

std::vector<std::size_t> ScenePlace(const SceneObject& object) {
    std::vector<std::size_t> place;
    const SceneObject* root = &object;
    for (; root->Parent(); root = root->Parent()) place.push_back(root->GetSiblingIndex());
    const std::vector<Scene*> scenes = SceneManager::AllScenes();
    const auto scene = std::find(scenes.begin(), scenes.end(), root->GetScene());
    if (scene == scenes.end()) return {};
    const auto& roots = (*scene)->Roots();
    const auto at = std::find_if(roots.begin(), roots.end(), [root](const auto& r) { return r.get() == root; });
    if (at == roots.end()) return {};
    place.push_back(static_cast<std::size_t>(at - roots.begin()));
    place.push_back(static_cast<std::size_t>(scene - scenes.begin()));
    std::reverse(place.begin(), place.end());
    return place;
}
