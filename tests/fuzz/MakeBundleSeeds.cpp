// Writes the fuzzer's seed bundles with our own writer, so the corpus starts from the bundles the
// pipeline publishes: a song bundle (video, atlas, texts), a manifest bundle, and one with folders and
// every video extension. Run it again after a change of the bundle layout:
//     bundle_fuzz_seeds tests/fuzz/corpus

#include "engine/assets/BundleManifest.h"
#include "engine/assets/BundleWriter.h"

#include <cstdio>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
// A short run of bytes that changes, so deflate keeps them as they are, like real media.
std::string Noise(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 16);
    }
    return bytes;
}

const std::string Atlas = R"({"image": "thumbnailatlas.png", "width": 64, "height": 32,
  "sprites": [{"name": "twinkle", "x": 0, "y": 0, "width": 32, "height": 32},
              {"name": "bingo", "x": 32, "y": 0, "width": 32, "height": 32}]})";

std::string Manifest() {
    BundleManifest manifest;
    manifest.Add("shared", "99aa06d3014798d86001c324468d497f", {});
    manifest.Add("twinkle", "06b05ab6733a618578af5f94892f3950", {"shared"});
    return manifest.ToJson();
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bundle_fuzz_seeds <corpus folder>\n");
        return 2;
    }
    const fs::path folder = argv[1];
    const std::string png = "\x89PNG\r\n\x1a\n" + Noise(120, 5);
    const std::vector<std::pair<std::string, std::vector<BundleEntrySource>>> seeds = {
        {"song", {{"Twinkle.mp4", {}, Noise(300, 1)},
                  {"notes.txt", {}, std::string(400, 'n')},
                  {"thumbnailatlas.json", {}, Atlas},
                  {"thumbnailatlas.png", {}, png},
                  {"Table/UI_LOCAL_MSG.txt", {}, "KEY\tko\ten\tfr\tes\tzh\n"}}},
        {"manifest", {{std::string(BundleManifest::AssetName) + ".json", {}, Manifest()}}},
        {"folders", {{"a/One.m4v", {}, Noise(100, 2)},
                     {"a/b/Two.webm", {}, Noise(100, 3)},
                     {"a/b/Three.MOV", {}, Noise(100, 4)},
                     {"c/atlas.json", {}, R"({"image": "sheet.jpg", "sprites": []})"},
                     {"c/sheet.jpg", {}, "\xff\xd8\xff" + Noise(60, 6)},
                     {"c/data.bytes", {}, Noise(200, 7)},
                     {"noextension", {}, "plain"}}},
    };
    std::error_code error;
    fs::create_directories(folder, error);
    for (const auto& [name, entries] : seeds) {
        if (Status written = BundleWriter::Write(folder / name, entries); !written) {
            std::fprintf(stderr, "bundle_fuzz_seeds: %s\n", written.Error().c_str());
            return 1;
        }
    }
    return 0;
}
