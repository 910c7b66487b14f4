/*
 * Sends each launcher question down one of two paths, chosen on every call: the plugin's Java
 * methods when an Android bridge exists, otherwise the desktop bridge or the device layer.
 * Failures on both paths are logged and reduced to an empty text or false, so callers have no
 * error to handle.
 */
#include "launcher/UrlScheme.h"

#include "engine/core/Log.h"
#include "engine/platform/AndroidBridge.h"
#include "engine/platform/DesktopBridge.h"
#include "engine/platform/Device.h"

#include <array>
#include <span>

namespace {
// A failed Java call is logged and answers like "nothing there": no message, not installed.
std::string CallPlugin(AndroidBridge& bridge, const char* method, std::span<const std::string> args) {
    auto answer = bridge.CallStatic(UrlScheme::PluginClass, method, args);
    if (!answer) {
        Log::Warning("{}: {}", method, answer.Error());
        return {};
    }
    return std::move(answer.Value());
}
}  // namespace

std::string UrlScheme::GetLauncherMessage() {
    if (AndroidBridge* bridge = AndroidBridge::Current()) return CallPlugin(*bridge, "GetLauncherMessage", {});
    return DesktopBridge::TakeLaunchMessage();
}

bool UrlScheme::HasInstalled(const std::string& urlQuery) {
    if (AndroidBridge* bridge = AndroidBridge::Current()) {
        const std::array<std::string, 1> args{urlQuery};
        // The plugin answers in text. Only exactly "true" counts, so the empty answer of a failed
        // call reads as not installed.
        return CallPlugin(*bridge, "IsInstalled", args) == "true";
    }
    return Device::IsApplicationInstalled(urlQuery);
}

bool UrlScheme::OpenLauncher(const std::string& urlQuery, const std::string& message) {
    if (AndroidBridge* bridge = AndroidBridge::Current()) {
        const std::array<std::string, 2> args{urlQuery, message};
        // As above, a failed call compares unequal to "true" and reports that nothing was started.
        return CallPlugin(*bridge, "OpenLauncher", args) == "true";
    }
    if (Status started = Device::OpenApplication(urlQuery, message); !started) {
        Log::Warning("{}", started.Error());
        return false;
    }
    return true;
}
