/*
 * The scene and the live manager are read at click time; without a button nothing is registered.
 */
#include "app/ChangeScene.h"

#include "app/AppManager.h"
#include "engine/widgets/Button.h"

void ChangeScene::OnCreate() {
    Button* button = GetComponent<Button>();
    if (!button) return;
    button->onClick.Add([this] {
        if (AppManager::_instance) AppManager::_instance->NextSceneChange(scene);
    });
}
