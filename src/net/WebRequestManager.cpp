#include "net/WebRequestManager.h"

#include "BuildSettings.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/Device.h"

void WebRequestManager::OnCreate() {
    // The one being destroyed (a restart) no longer counts.
    if (instance && instance != this && !instance->IsDestroyed()) {
        SceneObject::Destroy(this);
        return;
    }
    instance = this;
}

void WebRequestManager::OnDestroy() {
    if (instance == this) instance = nullptr;
}

bool WebRequestManager::IsNetwork() { return Device::Reachability() != NetworkReachability::NotReachable; }

bool WebRequestManager::IsWifiNetwork() {
    return Device::Reachability() == NetworkReachability::ReachableViaLocalAreaNetwork;
}
