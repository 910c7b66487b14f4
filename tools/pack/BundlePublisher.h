#pragma once
// Publishing the catalogue as bundles, for the development server: one bundle per song (its clip,
// named after the song's file name), "thumbnailatlas" (the atlas picture and table), "MasterData"
// (the master database of every phase) and "Table" (the shipped text table), written into one
// folder per platform beside that platform's manifest bundle, named after the folder.

#include "Catalogue.h"

#include <filesystem>
#include <string>
#include <vector>

namespace BundlePublisher {

// `resources` is the built-in resources folder that `songs-pack build` filled.
Status Publish(const Catalogue& catalogue, const std::filesystem::path& resources,
               const std::filesystem::path& bundlesFolder, const std::vector<std::string>& platforms);

}  // namespace BundlePublisher
