/*
 * Show parks the action in a static field before loading, because the popup's own OnStart picks it
 * up there.
 */
#include "ui/LoadingPopup.h"

#include "engine/core/SceneManager.h"

void LoadingPopup::Show(Action onLoaded) {
    onLoadedAction = std::move(onLoaded);
    SceneManager::LoadScene(SceneName, LoadSceneMode::Additive);
}

void LoadingPopup::Hide() { SceneManager::UnloadScene(SceneName); }

void LoadingPopup::OnStart() {
    if (onLoadedAction) onLoadedAction();
}
