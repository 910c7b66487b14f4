#pragma once
// Desktop entries (the freedesktop.org ".desktop" files) in the XDG applications folders: how the
// desktop tells which programs are installed and how to start one. An entry is found by its
// identification: "<identification>.desktop" directly in one of the folders, the first folder in
// precedence order winning.

#include "engine/core/Result.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct DesktopEntry {
    std::filesystem::path file;
    std::string name;
    std::string exec;
    bool hidden = false;  // "Hidden=true": the entry counts as deleted
};

class DesktopEntries {
public:
    // $XDG_DATA_HOME/applications (default ~/.local/share), then each folder of $XDG_DATA_DIRS
    // (default /usr/local/share:/usr/share) with "applications" appended.
    static std::vector<std::filesystem::path> ApplicationFolders();

    // The entry that the identification names, or none: not there, hidden, or not a plain name.
    static std::optional<DesktopEntry> Find(std::string_view identification);
    static Result<DesktopEntry> Read(const std::filesystem::path& file);

    // The argument vector of the entry's Exec line for one address or file argument: %u %U %f %F
    // become the argument, %c the name, %k the entry's file, %% a "%"; %i and the deprecated codes
    // go. An Exec line without a field for it gets the argument at its end.
    static Result<std::vector<std::string>> Arguments(const DesktopEntry& entry, std::string_view argument);

    // Finds the entry and starts its program with the argument (an argument vector, no shell).
    static Status Launch(std::string_view identification, std::string_view argument);
};
