#include "app/AppManager.h"

#include "common/ApplicationRestart.h"
#include "engine/core/SceneObject.h"
#include "ui/YesNoPopupAttacher.h"

void AppManager::OnCreate() {
    // The first scene loaded again over a live manager (going back from the intro, a second
    // restart in the same frame) brings a second one: it goes at once, before it sets anything up.
    if (_instance && _instance != this && !_instance->IsDestroyed()) {
        SceneObject::Destroy(&Object());
        return;
    }
    _instance = this;
    // The launcher buttons ask the live manager, whichever a restart has made.
    YesNoPopupAttacher::showMessageToOpenUrl = [](const std::string& message, SchemeMsgType type) {
        if (_instance) _instance->ShowMessageToOpenUrl(message, type);
    };
    // Any layer below asks for the restart through this request; the live manager answers it.
    ApplicationRestart::requested.Add(static_cast<CommonAppManager*>(this), &CommonAppManager::ReStartApplication);
    CommonAppManager::OnCreate();
}

void AppManager::OnDestroy() {
    CommonAppManager::OnDestroy();
    ApplicationRestart::requested.Remove(static_cast<CommonAppManager*>(this), &CommonAppManager::ReStartApplication);
    if (_instance == this) _instance = nullptr;
}
