/*
 * Destroys the scene's root objects, and through them their subtrees.
 */
#include "engine/core/Scene.h"

#include "engine/core/SceneObject.h"

Scene::~Scene() = default;
