#include "launcher/UrlSchemeManager.h"

void UrlSchemeManager::OnCreate() { Message = pendingLaunchMessage; }

void UrlSchemeManager::DeliverMessage(const std::string& message) {
    Message = message;
    sendMassage.Raise(message);
}
