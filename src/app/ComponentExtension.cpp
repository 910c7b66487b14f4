/*
 * Switches the component's whole object, so its other components are affected too.
 */
#include "app/ComponentExtension.h"

#include "engine/core/SceneObject.h"

void ComponentExtension::SetActive(Component& component, bool isActive) { component.Object().SetActive(isActive); }
