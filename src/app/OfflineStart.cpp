#include "app/OfflineStart.h"

#include "app/CONFIGIDX.h"
#include "app/ConfigPlayerPrefs.h"
#include "bundles/AssetbundleManager.h"
#include "bundles/AssetbundleSettings.h"
#include "bundles/StorageAssetbundleInfo.h"
#include "common/ApplicationRestart.h"
#include "common/OfflineMode.h"
#include "common/TextLanguage.h"
#include "engine/core/Log.h"
#include "masterdata/MasterData.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace {
bool IsFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

bool ManifestKept() {
    const auto settings = AssetbundleSettings::LoadBuiltIn();
    const AssetbundleSettingsInfo* info = settings ? settings->GetSettingsInfo(Device::Platform()) : nullptr;
    return info && !info->ManifestName.empty() && IsFile(AssetbundleManager::ManifestFolder() / info->ManifestName);
}

// The master database comes in a bundle of its own; every other stored bundle belongs to a song.
bool SongStored() {
    const auto names = StorageAssetbundleInfo::StoredBundleNames();
    return std::any_of(names.begin(), names.end(), [](const std::string& name) { return name != "masterdata"; });
}
}  // namespace

void OfflineStart::Install() {
    OfflineMode::available = &OfflineStart::Available;
    OfflineMode::begin = &OfflineStart::Begin;
}

bool OfflineStart::Available() {
    const std::string phase = LastPhase();
    if (phase.empty()) return false;
    const auto database = MasterData::DatabasePath(phase);
    return database && IsFile(database.Value()) && ManifestKept() && SongStored();
}

void OfflineStart::Begin() {
    Log::Info("playing the stored songs without the network");
    OfflineMode::active = true;
    ApplicationRestart::Request();
}

void OfflineStart::End() {
    OfflineMode::active = false;
    ApplicationRestart::Request();
}

void OfflineStart::RememberOnlineStart(const std::string& phase) { ConfigPlayerPrefs::setString(CONFIGIDX::LAST_PHASE, phase); }

void OfflineStart::RememberLanguage(int language) { ConfigPlayerPrefs::setInt(CONFIGIDX::LANGUAGE, language); }

std::string OfflineStart::LastPhase() { return ConfigPlayerPrefs::getString(CONFIGIDX::LAST_PHASE); }

void OfflineStart::RestoreLanguage() {
    const int language = ConfigPlayerPrefs::getInt(CONFIGIDX::LANGUAGE);
    if (language > 0) TextLanguage::Set(language);
}

// Only a change counts: an offline run may start while a network is up that reaches no server.
void OfflineStart::WatchReachability(NetworkReachability now) {
    const NetworkReachability before = std::exchange(seen, now);
    if (OfflineMode::active && now != before && now != NetworkReachability::NotReachable) End();
}
