/*
 * Keeps the launcher's latest message and answers questions about the family's applications from a
 * list built out of the master table. Messages come in through ReadMessage, once at creation and
 * then on each resume after OnStart, when subscribers are told as well. The application queries go
 * through GetIdentificationInfo, so SetIdentificationInfos has to run first; until then they
 * answer null or false.
 */
#include "launcher/UrlSchemeManager.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/Device.h"
#include "launcher/LauncherMessage.h"
#include "launcher/UrlScheme.h"
#include "masterdata/MasterTableAppIdentification.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace {
// The launcher's message waiting now; one that cannot be taken is logged and reads as none.
std::optional<std::string> ReadMessage() {
    std::string message = UrlScheme::GetLauncherMessage();
    if (Status fit = LauncherMessage::Check(message); !fit) {
        Log::Warning("ignored a launcher message: {}", fit.Error());
        return std::nullopt;
    }
    return message;
}
}  // namespace

void UrlSchemeManager::OnCreate() {
    appMessage = ReadMessage().value_or("");
    // The handler captures this object, so OnDestroy must remove it by the kept id, or a later
    // pause event would call into a destroyed component.
    pauseHandler = Engine::ApplicationPause().Add([this](bool paused) { OnApplicationPause(paused); });
}

void UrlSchemeManager::OnStart() { started = true; }

void UrlSchemeManager::OnDestroy() { Engine::ApplicationPause().Remove(pauseHandler); }

void UrlSchemeManager::Describe(nlohmann::ordered_json& out) const { out["started"] = started; }

void UrlSchemeManager::OnApplicationPause(bool paused) {
    // A resume before the first frame would read again the message the creation has just taken.
    if (paused || !started) return;
    // A message that cannot be taken is ignored: no renewal, no restart, the stored account stays.
    std::optional<std::string> message = ReadMessage();
    // Stored before the event is raised, so a subscriber that calls Message() sees the new text. A
    // refused message still clears the previous one, but raises nothing.
    appMessage = message.value_or("");
    if (message) sendMassage.Raise(appMessage);
}

void UrlSchemeManager::SetIdentificationInfos() {
    // Starts a fresh list on every call, which invalidates pointers handed out earlier by
    // GetIdentificationInfo. Without a table the list is present but empty.
    identificationInfos.emplace();
    const auto* table = MasterTableAppIdentification::GetDic();
    if (!table) return;
    identificationInfos->reserve(table->Count());
    // Only the iPhone takes the Apple identification; every other platform, the desktop included,
    // takes the Google one.
    const bool apple = Device::Platform() == RuntimePlatform::IPhonePlayer;
    for (const auto& [key, row] : *table) {
        const auto type = ParseIdentificationType(row.AppIdentificationMid);
        if (!type) {
            Log::Warning("application {} is not one of the family's: skipped", row.AppIdentificationMid);
            continue;
        }
        identificationInfos->push_back(IdentificationInfo{*type, apple ? row.IdentificationApple : row.IdentificationGoogle,
                                                          row.GooglePlayUri, row.AppStoreUri, row.UseApp});
    }
}

// The first match wins if two rows share a type. The pointer leads into the list, so it should not
// be kept across SetIdentificationInfos.
const IdentificationInfo* UrlSchemeManager::GetIdentificationInfo(IdentificationType type) const {
    if (!identificationInfos) return nullptr;
    for (const IdentificationInfo& info : *identificationInfos)
        if (info.identificationType == type) return &info;
    return nullptr;
}

bool UrlSchemeManager::HasInstalled(IdentificationType type) const { return HasInstalled(GetIdentificationInfo(type)); }

bool UrlSchemeManager::HasInstalled(const IdentificationInfo* info) const {
    return info && UrlScheme::HasInstalled(info->identification);
}

bool UrlSchemeManager::UseApplication(IdentificationType type) const {
    const IdentificationInfo* info = GetIdentificationInfo(type);
    return info && info->useApp != 0;
}

bool UrlSchemeManager::OpenApplication(IdentificationType type, const std::string& message) const {
    return OpenLauncher(GetIdentificationInfo(type), message);
}

// True only when the application was started with the message. False also covers the case where
// the store page was opened instead, so it does not mean that nothing happened.
bool UrlSchemeManager::OpenLauncher(const IdentificationInfo* info, const std::string& message) const {
    if (!info) return false;
    if (UrlScheme::HasInstalled(info->identification)) return UrlScheme::OpenLauncher(info->identification, message);
    // A missing application is answered by its store page; the message is not delivered.
    std::string store;
    switch (Device::Platform()) {
        case RuntimePlatform::Android: store = info->googlePlayUri; break;
        case RuntimePlatform::IPhonePlayer: store = info->appStoreUri; break;
        default: break;
    }
    if (Status opened = Device::OpenUrl(store); !opened) Log::Warning("{}", opened.Error());
    return false;
}
