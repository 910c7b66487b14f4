#pragma once
// Showing or hiding the object that carries a component.

class Component;

class ComponentExtension {
public:
    static void SetActive(Component& component, bool isActive);
};
