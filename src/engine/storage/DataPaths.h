#pragma once
// The application's persistent data folder: the --data-dir value if given, else
// $XDG_DATA_HOME/<short name>, else $HOME/.local/share/<short name>, the short name being the
// application's (AppIdentity). Created when set.

#include "engine/core/Result.h"

#include <filesystem>
#include <optional>
#include <string_view>

class DataPaths {
public:
    // Which folder the inputs name, without touching the disk. XDG_DATA_HOME counts only when it
    // is an absolute path (relative values are to be ignored).
    static Result<std::filesystem::path> Resolve(const std::optional<std::filesystem::path>& dataDirOption,
                                                 std::string_view xdgDataHome, std::string_view home);
    // Resolves from the environment, creates the folder and makes it the data folder.
    static Status Configure(const std::optional<std::filesystem::path>& dataDirOption = std::nullopt);

    // Creates the folder when missing and makes it the data folder (also for free-space queries).
    static Status SetDataFolder(const std::filesystem::path& folder);
    // The data folder; configured from the environment on first use when nobody set it.
    static std::filesystem::path DataFolder();
};
