#pragma once
// A person's settings file, written by hand: "key = value" lines; blank lines and lines starting
// with '#' are skipped; spaces around keys and values are dropped; a later line of the same key
// wins. A line without '=' is reported with its number and skipped, the others still count.

#include "engine/core/Result.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ConfigFile {
public:
    // $XDG_CONFIG_HOME/<short name>/<short name>.conf (only an absolute XDG_CONFIG_HOME counts),
    // else $HOME/.config/<short name>/<short name>.conf; the short name is the application's.
    static Result<std::filesystem::path> Resolve(std::string_view xdgConfigHome, std::string_view home);
    // Resolve from the environment.
    static Result<std::filesystem::path> DefaultPath();

    static ConfigFile Parse(std::string_view text);
    // A missing file is an empty one; one that cannot be read is a failure.
    static Result<ConfigFile> Load(const std::filesystem::path& path);

    std::optional<std::string> Value(const std::string& key) const;
    const std::map<std::string, std::string>& Values() const { return values; }
    // One text per line that could not be read ("line 3: no '=' in it").
    const std::vector<std::string>& Problems() const { return problems; }

private:
    std::map<std::string, std::string> values;
    std::vector<std::string> problems;
};
