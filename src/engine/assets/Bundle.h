#pragma once
// A bundle: a zip archive whose entries are assets named "<asset name>.<extension>", looked up by
// the lower-case name without the extension ("Twinkle.mp4" is the asset "twinkle"). Opening reads
// only the archive's directory, so it takes the same time for a small bundle and a large one;
// entries are read when an asset is loaded. A video is not read at all: it must be stored
// uncompressed, and its clip names the byte range inside the bundle file for the player.
// Main thread only.

#include "engine/assets/AssetContainer.h"
#include "engine/core/Result.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct zip;

class Bundle : public AssetContainer {
public:
    // Opens and indexes the archive; `onProgress` hears 0.5 once the directory is read and 1 when
    // the index is built. A file that is not a zip archive is a failure naming the file.
    static Result<std::shared_ptr<Bundle>> Open(const std::filesystem::path& file,
                                                const std::function<void(float)>& onProgress = {});
    ~Bundle() override;
    Bundle(const Bundle&) = delete;
    Bundle& operator=(const Bundle&) = delete;

    const std::filesystem::path& FilePath() const { return file; }
    // Every asset name (lower case, without extension), sorted.
    std::vector<std::string> AllAssetNames() const;
    bool HasAsset(std::string_view name) const;
    // The bytes of one entry by its exact entry name ("thumbnailatlas.png").
    Result<std::string> ReadEntry(std::string_view entryName) const;

    Result<TextAsset> LoadTextAsset(std::string_view name) const override;
    Result<Sprite> LoadSprite(std::string_view name) const override;
    // The atlas table (.json) and the picture it names (or "<name>.png"), both from this bundle.
    Result<SpriteAtlas> LoadSpriteAtlas(std::string_view name) const override;
    // The clip's byte range inside the bundle file; a compressed video entry is a failure.
    Result<VideoClip> LoadVideoClip(std::string_view name) const override;
    // Names under "folder/" (all for ""), sorted.
    std::vector<std::string> AssetNames(std::string_view under) const override;

    // Closes the archive. Assets loaded before stay usable (a clip names the file, which stays);
    // later loads fail.
    void Unload();
    bool IsLoaded() const { return archive != nullptr; }

private:
    friend class BundleOpening;
    struct Entry {
        std::string entryName;   // in UTF-8: a name without the zip's UTF-8 flag is read as code page 437
        std::string storedName;  // the bytes in the zip directory, which our own directory reading sees
        std::string extension;  // lower case, without the dot
        std::uint64_t index = 0;
    };

    Bundle(std::filesystem::path file, zip* archive);
    static Result<zip*> OpenArchive(const std::filesystem::path& file);
    Status BuildIndex();
    const Entry* Find(std::string_view name, std::initializer_list<std::string_view> extensions) const;
    Status CheckLoaded() const;
    Result<std::uint64_t> DataOffset(const Entry& entry) const;

    std::filesystem::path file;
    zip* archive = nullptr;
    std::map<std::string, std::vector<Entry>, std::less<>> assets;  // lower-case name -> its entries
    std::map<std::string, const Entry*, std::less<>> byEntryName;
    // Local-header offsets by stored entry name, read from the archive's directory on the first video load.
    mutable std::optional<std::map<std::string, std::uint64_t, std::less<>>> localHeaders;
};

// Opening a bundle in steps, for a frame-driven task that shows progress:
//     auto opening = BundleOpening::Start(path);
//     while (!opening->Step()) { progress = opening->Progress(); co_await NextFrame(); }
class BundleOpening {
public:
    static std::shared_ptr<BundleOpening> Start(std::filesystem::path file);

    // Does the next piece of the work (one per call); true once done.
    bool Step();
    bool IsDone() const { return done; }
    float Progress() const { return progress; }
    // The opened bundle, or null after a failure.
    const std::shared_ptr<Bundle>& GetBundle() const { return bundle; }
    const std::string& Error() const { return error; }

private:
    explicit BundleOpening(std::filesystem::path file) : file(std::move(file)) {}
    std::filesystem::path file;
    std::shared_ptr<Bundle> bundle;
    std::string error;
    float progress = 0.0f;
    bool done = false;
};
