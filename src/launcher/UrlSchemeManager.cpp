#include "launcher/UrlSchemeManager.h"

#include "engine/core/Engine.h"
#include "engine/platform/Device.h"

namespace {
std::string TakeInbox() {
    std::string message;
    message.swap(UrlSchemeManager::launcherInbox);
    return message;
}
}  // namespace

void UrlSchemeManager::OnCreate() {
    Message = TakeInbox();
    pauseHandler = Engine::ApplicationPause().Add([this](bool paused) { OnApplicationPause(paused); });
}

void UrlSchemeManager::OnDestroy() { Engine::ApplicationPause().Remove(pauseHandler); }

void UrlSchemeManager::OnApplicationPause(bool paused) {
    if (paused) return;
    Message = TakeInbox();
    sendMassage.Raise(Message);
}

bool UrlSchemeManager::HasInstalled(const IdentificationInfo& info) const {
    return !info.identification.empty() && Device::IsApplicationInstalled(info.identification);
}
