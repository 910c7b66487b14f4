#pragma once
// Writing bundles, for the publishing tools: zip archives in which videos and pictures are stored
// (a player reads a stored video in place; pictures do not shrink) and everything else deflated.
// Entries get a fixed time stamp, so the same content always gives the same bytes and hash, and an
// unchanged bundle keeps its version across publications.

#include "engine/assets/BundleManifest.h"
#include "engine/core/Result.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct BundleEntrySource {
    std::string entryName;            // "<asset name>.<extension>", may hold folders ("a/b.txt")
    std::filesystem::path file;       // the content, streamed from disk ...
    std::optional<std::string> bytes;  // ... or held here
};

struct BundleSource {
    std::string name;  // published in lower case
    std::vector<BundleEntrySource> entries;
    std::vector<std::string> dependencies;  // direct ones; the manifest gets the full list
};

class BundleWriter {
public:
    // Writes the archive in place of `target` (libzip writes a temporary file beside it and renames).
    static Status Write(const std::filesystem::path& target, const std::vector<BundleEntrySource>& entries);
};

// Writes every bundle to "<publishFolder>/<lower-case name>", hashes each file (XXH3-128), and
// writes the manifest bundle "<publishFolder>/<manifestName>" holding "AssetBundleManifest.json".
// Unsafe names, unknown dependencies and dependency cycles are refused before anything is written.
Result<BundleManifest> PublishBundles(const std::vector<BundleSource>& bundles,
                                      const std::filesystem::path& publishFolder, std::string_view manifestName);

// The same from a folder laid out as one sub-folder per bundle, named like the bundle, holding its
// entries (files, by their path inside the sub-folder). A file ".dependencies" in a sub-folder
// lists that bundle's direct dependencies, one name a line, and is not an entry.
Result<BundleManifest> PublishBundles(const std::filesystem::path& catalogueDir,
                                      const std::filesystem::path& publishDir, std::string_view manifestName);
