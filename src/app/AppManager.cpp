#include "app/AppManager.h"

void AppManager::OnCreate() {
    _instance = this;
    CommonAppManager::OnCreate();
}

void AppManager::OnDestroy() {
    CommonAppManager::OnDestroy();
    if (_instance == this) _instance = nullptr;
}
