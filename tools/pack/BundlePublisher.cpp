/*
 * Gathers the built files of a catalogue into one list of bundles and has that list written once
 * per platform. Sources runs first and checks each file on disk through EntryFrom, so a missing
 * one stops Publish before it makes any folder. The same list then serves the platforms in turn,
 * and the mode of the files in a platform's folder is widened once its bundles are written. The
 * first failure ends the run, and platforms finished before it stay published.
 */
#include "BundlePublisher.h"

#include "PackWriter.h"
#include "ProgressBar.h"
#include "engine/assets/BundleWriter.h"
#include "masterdata/MasterData.h"

#include <fmt/format.h>

namespace fs = std::filesystem;

namespace {
// Nothing is read here: the entry only carries the path. A file that cannot be examined counts as
// missing too, because this overload of is_regular_file then returns false.
Result<BundleEntrySource> EntryFrom(const fs::path& file, std::string entryName) {
    std::error_code error;
    if (!fs::is_regular_file(file, error)) return Fail("missing " + file.string() + " (run songs-pack build first)");
    return BundleEntrySource{std::move(entryName), file, std::nullopt};
}

Result<std::vector<BundleSource>> Sources(const Catalogue& catalogue, const fs::path& resources) {
    std::vector<BundleSource> bundles;
    for (const auto& song : catalogue.songs) {
        // A song without a file name or a video is left out quietly, while a video that is named
        // but absent fails the whole list.
        if (!song.file_name || song.file_name->empty() || song.video.empty()) continue;
        // The entry is named after the song and takes only its extension from the media file:
        // file_name "a1" with "/in/clip.mp4" gives "a1.mp4".
        auto clip = EntryFrom(song.video, *song.file_name + song.video.extension().string());
        if (!clip) return clip.TakeFailure();
        bundles.push_back({*song.file_name, {clip.Value()}, {}});
    }
    BundleSource atlas{"thumbnailatlas", {}, {}};
    for (const char* extension : {".png", ".json"}) {
        auto entry = EntryFrom(resources / "thumbnailatlas" / (std::string("thumbnailatlas") + extension),
                               std::string("thumbnailatlas") + extension);
        if (!entry) return entry.TakeFailure();
        atlas.entries.push_back(entry.Value());
    }
    bundles.push_back(std::move(atlas));
    BundleSource masterData{"MasterData", {}, {}};
    for (const auto& phase : catalogue.phases) {
        const std::string name = MasterData::DatabaseFileName(phase);
        auto entry = EntryFrom(resources / "MasterData" / name, name);
        if (!entry) return entry.TakeFailure();
        masterData.entries.push_back(entry.Value());
    }
    bundles.push_back(std::move(masterData));
    auto table = EntryFrom(resources / "Table" / "UI_LOCAL_MSG.txt", "UI_LOCAL_MSG.txt");
    if (!table) return table.TakeFailure();
    bundles.push_back({"Table", {table.Value()}, {}});
    return bundles;
}
}  // namespace

namespace BundlePublisher {

Status Publish(const Catalogue& catalogue, const fs::path& resources, const fs::path& bundlesFolder,
               const std::vector<std::string>& platforms) {
    auto sources = Sources(catalogue, resources);
    if (!sources) return sources.TakeFailure();
    ProgressBar progress("bundles", platforms.size());
    for (const auto& platform : platforms) {
        if (Status made = PackWriter::MakeFolders(bundlesFolder / platform); !made) return made;
        auto manifest = PublishBundles(sources.Value(), bundlesFolder / platform, platform);
        if (!manifest) return manifest.TakeFailure();
        // The zip library gives new bundles the umask's mode: published, they are for all to read.
        std::error_code error;
        for (fs::directory_iterator it(bundlesFolder / platform, error), end; !error && it != end; it.increment(error))
            if (it->is_regular_file(error))
                if (Status readable = PackWriter::MakeReadableByAll(it->path()); !readable) return readable;
        // An iterator that meets an error becomes the end iterator, so only the error code tells a
        // broken listing from a finished one.
        if (error) return Fail(fmt::format("cannot list {}: {}", (bundlesFolder / platform).string(), error.message()));
        progress.Step(platform);
    }
    std::printf("songs-pack: %zu bundles for %zu platforms -> %s\n", sources.Value().size(), platforms.size(),
                bundlesFolder.string().c_str());
    return Status::Ok();
}

}  // namespace BundlePublisher
