/*
 * Chooses the application's data folder, creates it and remembers it for the whole process.
 * Configure feeds the environment to Resolve and hands the result to SetDataFolder, which stores
 * it and tells Device. DataFolder returns the stored path and runs Configure itself while none is
 * set.
 */
#include "engine/storage/DataPaths.h"

#include "engine/core/AppIdentity.h"
#include "engine/core/Log.h"
#include "engine/platform/Device.h"

#include <cstdlib>
#include <mutex>
#include <system_error>

namespace {
// Guards dataFolder, where an empty path means not yet set.
std::mutex mutex;
std::filesystem::path dataFolder;

std::string_view Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string_view(value) : std::string_view();
}
}  // namespace

Result<std::filesystem::path> DataPaths::Resolve(const std::optional<std::filesystem::path>& dataDirOption,
                                                 std::string_view xdgDataHome, std::string_view home) {
    if (dataDirOption && !dataDirOption->empty()) return *dataDirOption;
    const std::string& applicationFolder = AppIdentity::Current().shortName;
    if (applicationFolder.empty()) return Fail("no data folder: give --data-dir (the application has no short name)");
    std::filesystem::path xdg(xdgDataHome);
    // An empty path is not absolute, so an unset variable and a relative one both fall through to
    // the home folder.
    if (xdg.is_absolute()) return xdg / applicationFolder;
    if (!home.empty()) return std::filesystem::path(home) / ".local" / "share" / applicationFolder;
    return Fail("no data folder: give --data-dir, or set XDG_DATA_HOME or HOME");
}

Status DataPaths::Configure(const std::optional<std::filesystem::path>& dataDirOption) {
    auto folder = Resolve(dataDirOption, Environment("XDG_DATA_HOME"), Environment("HOME"));
    if (!folder) return folder.TakeFailure();
    return SetDataFolder(*folder);
}

Status DataPaths::SetDataFolder(const std::filesystem::path& folder) {
    if (folder.empty()) return Fail("empty data folder");
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error || !std::filesystem::is_directory(folder))
        return Fail("cannot create data folder " + folder.string() + ": " + error.message());
    auto absolute = std::filesystem::absolute(folder, error);
    {
        std::lock_guard lock(mutex);
        // The absolute form keeps the folder fixed if the working directory changes later.
        dataFolder = error ? folder : absolute;
        Device::SetStorageFolder(dataFolder);
    }
    return {};
}

std::filesystem::path DataPaths::DataFolder() {
    {
        std::lock_guard lock(mutex);
        // The lock ends with this block because SetDataFolder, reached through Configure, takes
        // the same mutex, which is not recursive.
        if (!dataFolder.empty()) return dataFolder;
    }
    if (auto configured = Configure(); !configured) {
        Log::Warning("{}", configured.Error());
        // Nothing is stored on failure, so the next call tries to configure again.
        return std::filesystem::path(".");
    }
    std::lock_guard lock(mutex);
    return dataFolder;
}
