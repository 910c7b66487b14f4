#pragma once
// The catalogue description a content author writes: songs with their media files, the family's
// applications and the interface texts. Read from one JSON file, or a CSV file of songs only.

#include "engine/core/Result.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct CatalogueSong {
    std::int32_t songs_mid = 0;
    std::optional<std::string> file_name;  // no value: stored as NULL
    std::string name;
    std::string category;
    std::string release_date;
    std::string length;
    std::int64_t view_count = 0;
    std::string customize;
    std::filesystem::path video;      // absolute, or empty
    std::filesystem::path thumbnail;  // absolute, or empty
    bool embed = false;               // copy the video into the built-in resources
};

struct CatalogueApp {
    std::string app_identification_mid;
    std::string identification_google;
    std::string identification_apple;
    std::string google_play_uri;
    std::string app_store_uri;
    std::int32_t use_app = 0;
    // Stored ";"-joined.
    std::string beta_versions, prod_versions, beta_versions_google, prod_versions_google, beta_versions_apple,
        prod_versions_apple;
};

struct CatalogueText {
    std::string key;
    std::string ko_kr, en_us, fr_fr, es_es, zh_cn;  // line breaks already written as backslash + "n"
    bool inTextTable = true;
    bool inMaster = true;
};

struct Catalogue {
    std::vector<CatalogueSong> songs;
    std::vector<CatalogueApp> apps;
    std::vector<CatalogueText> texts;
    std::vector<std::string> phases = {"dev", "alpha", "beta", "prod"};

    // Reads and checks a description; media paths are relative to the description's folder.
    static Result<Catalogue> Read(const std::filesystem::path& file);
    static Result<Catalogue> ParseJson(std::string_view text, const std::filesystem::path& folder);
    static Result<Catalogue> ParseCsv(std::string_view text, const std::filesystem::path& folder);
    // Everything the application would refuse or stumble on, as one failure.
    Status Check() const;
};
