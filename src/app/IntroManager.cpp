/*
 * Extends the common intro sequence with two steps of this application: attaching the favourites
 * store, then choosing how the catalogue is opened.
 */
#include "app/IntroManager.h"

#include "app/AppManager.h"
#include "ui/LoadingPopup.h"

void IntroManager::OnCreate() {
    _instance = this;
    CommonIntroManager::OnCreate();
}

void IntroManager::OnDestroy() {
    // A newer intro may already have registered itself; only the current holder clears the
    // pointer.
    if (_instance == this) _instance = nullptr;
}

Task IntroManager::GoToNextSceneWhenEverythingIsLoaded(Action onFinished) {
    co_await CommonIntroManager::GoToNextSceneWhenEverythingIsLoaded(onFinished);
    // Runs only after the awaited common sequence has completed.
    if (AppManager::_instance && addFavoritesSaver) addFavoritesSaver(AppManager::_instance->Object());
}

void IntroManager::GoToNextScene() {
    if (IsFirstRun())
        LoadingPopup::Show(Action::Of(this, &IntroManager::JumpToMainScene));
    else
        JumpToMainScene();
}

void IntroManager::JumpToMainScene() {
    if (AppManager::_instance) AppManager::_instance->NextSceneChange(SceneLevel::Rud_Udi_Songs);
}
