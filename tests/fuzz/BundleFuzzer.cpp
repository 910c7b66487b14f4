// libFuzzer harness of the bundle reader: each input is a whole bundle file, read the way the
// application reads one: opened at once and in steps, indexed, every asset loaded as every kind,
// each video clip's byte range placed, and the manifest parsed. A crash, a sanitizer report or a
// clip that names bytes outside the file is a fault.

#include "engine/assets/Bundle.h"
#include "engine/assets/BundleManifest.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {
// The reader takes a file, so each input is written to one of this process's own.
const fs::path& InputFile() {
    static const fs::path path = fs::temp_directory_path() / ("songs-bundle-fuzz-" + std::to_string(::getpid()));
    return path;
}

void RemoveInputFile() {
    std::error_code ignored;
    fs::remove(InputFile(), ignored);
}

bool WriteInput(const std::uint8_t* data, std::size_t size) {
    std::ofstream out(InputFile(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
}

bool OpensInStepsAsAtOnce(bool openedAtOnce) {
    auto opening = BundleOpening::Start(InputFile());
    while (!opening->Step()) {
    }
    return openedAtOnce == (opening->GetBundle() != nullptr);
}

void LoadEverything(const Bundle& bundle, std::uint64_t fileSize) {
    for (const std::string& name : bundle.AllAssetNames()) {
        (void)bundle.LoadTextAsset(name);
        (void)bundle.LoadSprite(name);
        (void)bundle.LoadSpriteAtlas(name);
        auto clip = bundle.LoadVideoClip(name);
        // The player reads the clip's range straight from the file.
        if (clip && (clip->size > fileSize || clip->offset > fileSize - clip->size)) __builtin_trap();
        (void)bundle.AssetNames(name);
    }
    (void)BundleManifest::FromBundle(bundle);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::atexit(RemoveInputFile);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!WriteInput(data, size)) __builtin_trap();  // the harness itself cannot work
    auto opened = Bundle::Open(InputFile());
    if (!OpensInStepsAsAtOnce(opened.IsOk())) __builtin_trap();
    if (opened) LoadEverything(*opened.Value(), size);
    return 0;
}
