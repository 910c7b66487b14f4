#pragma once
// On a button: sends the application manager to a scene when clicked.

#include "app/SceneLevel.h"
#include "engine/core/Component.h"

class ChangeScene : public Component {
public:
    SceneLevel scene = SceneLevel::AppManagerScene;

    void OnCreate() override;
};
