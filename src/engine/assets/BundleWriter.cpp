/*
 * Packs files or in-memory text into zip archives and publishes a set of them with a manifest. The
 * folder form of PublishBundles only collects sources in a sorted order and hands them to the list
 * form. That one checks names and dependencies, then writes and hashes the bundles one by one, and
 * writes the manifest last, since it needs the hashes. Write opens an archive, AddEntry registers
 * the contents, and zip_close does the actual reading and writing, so the sources must stay alive
 * until then.
 */
#include "engine/assets/BundleWriter.h"

#include "engine/assets/Xxh3.h"
#include "engine/storage/SafeFileName.h"

#include <fmt/format.h>
#include <zip.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace {
// 2020-01-01: any fixed time; it only has to be the same for every publication.
constexpr time_t EntryTime = 1577836800;
// Compared with a lowered extension without its dot.
constexpr std::array<std::string_view, 8> storedExtensions = {"mp4", "m4v", "mov", "webm", "mkv", "png", "jpg", "jpeg"};

std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower;
}

// "a/Clip.MP4" gives ".MP4", then "mp4", and is stored. A name without an extension gives an empty
// text, matches nothing and is deflated.
bool IsStored(std::string_view entryName) {
    std::string extension = Lower(fs::path(std::string(entryName)).extension().string());
    if (!extension.empty()) extension.erase(0, 1);
    return std::find(storedExtensions.begin(), storedExtensions.end(), extension) != storedExtensions.end();
}

// Registers one entry; `bytes` wins over `file` when both are set. On failure the caller must
// discard the archive, as the entry may already have been added.
Status AddEntry(zip_t* archive, const BundleEntrySource& entry) {
    zip_source_t* source = nullptr;
    if (entry.bytes) {
        // The final 0 leaves the buffer with the caller: libzip neither copies nor frees it, so
        // `entry.bytes` has to outlive zip_close.
        source = zip_source_buffer(archive, entry.bytes->data(), entry.bytes->size(), 0);
    } else {
        // Checked here so that a missing file is reported under its entry name, before the archive
        // is written.
        std::error_code error;
        if (!fs::is_regular_file(entry.file, error))
            return Fail(fmt::format("entry \"{}\": file {} not found", entry.entryName, entry.file.string()));
        source = zip_source_file(archive, entry.file.c_str(), 0, -1);
    }
    if (!source) return Fail(fmt::format("entry \"{}\": {}", entry.entryName, zip_strerror(archive)));
    // On success the archive owns the source; on failure it is still ours and must be freed.
    // Without the overwrite flag a second entry of the same name is an error.
    zip_int64_t index = zip_file_add(archive, entry.entryName.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        return Fail(fmt::format("entry \"{}\": {}", entry.entryName, zip_strerror(archive)));
    }
    auto at = static_cast<zip_uint64_t>(index);
    bool stored = IsStored(entry.entryName);
    // Level 9 is deflate's strongest; the level means nothing for a stored entry.
    if (zip_set_file_compression(archive, at, stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, stored ? 0 : 9) != 0 ||
        zip_file_set_mtime(archive, at, EntryTime, 0) != 0)
        return Fail(fmt::format("entry \"{}\": {}", entry.entryName, zip_strerror(archive)));
    return {};
}

// Each bundle's full dependency list: dependencies before dependants, each once.
Result<std::map<std::string, std::vector<std::string>>> FullDependencies(const std::vector<BundleSource>& bundles) {
    // Keys and dependencies are lowered alike, so the lookups below ignore case. Two bundles with
    // one name would overwrite each other here, so the caller refuses repeats first.
    std::map<std::string, std::vector<std::string>> direct;
    for (const BundleSource& bundle : bundles) {
        std::vector<std::string> names;
        for (const std::string& dependency : bundle.dependencies) names.push_back(Lower(dependency));
        direct[Lower(bundle.name)] = names;
    }
    std::map<std::string, std::vector<std::string>> full;
    for (const auto& bundle : direct) {
        const std::string& name = bundle.first;  // not a structured binding: clang before 16 cannot capture one
        std::vector<std::string> order;
        std::set<std::string> seen;
        std::set<std::string> path;
        // Depth-first; `path` holds the chain being followed, so meeting one of it again is a cycle.
        std::function<Status(const std::string&)> visit = [&](const std::string& at) -> Status {
            // `at` is either a key of `direct` or a dependency already found in it, so operator[]
            // inserts nothing into the map being iterated.
            for (const std::string& dependency : direct[at]) {
                if (!direct.contains(dependency))
                    return Fail(fmt::format("bundle \"{}\" depends on \"{}\", which is not published", at, dependency));
                // The starting bundle is not in `path`, hence the separate comparison with `name`.
                // This test comes before the recursion, which would otherwise never end on a
                // cycle.
                if (path.contains(dependency) || dependency == name)
                    return Fail(fmt::format("bundle dependencies form a cycle through \"{}\"", dependency));
                // A shared dependency is listed once: with top needing b and c, and both needing
                // a, the order is a, b, c, and the second meeting with a is skipped.
                if (seen.contains(dependency)) continue;
                path.insert(dependency);
                if (Status deeper = visit(dependency); !deeper) return deeper;
                // Off the chain again, so that meeting it through another branch is not taken for
                // a cycle.
                path.erase(dependency);
                seen.insert(dependency);
                // Added after its own dependencies, which puts them earlier in the list.
                order.push_back(dependency);
            }
            return {};
        };
        if (Status visited = visit(name); !visited) return visited.TakeFailure();
        full[name] = order;
    }
    return full;
}
}  // namespace

Status BundleWriter::Write(const fs::path& target, const std::vector<BundleEntrySource>& entries) {
    int code = 0;
    // ZIP_TRUNCATE ignores what an existing archive holds, so no entry of an earlier publication
    // survives.
    zip_t* archive = zip_open(target.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        return Fail("cannot create bundle " + target.string() + ": " + text);
    }
    for (const BundleEntrySource& entry : entries) {
        // Discarding drops the pending changes and frees the archive, leaving an existing `target`
        // as it was.
        if (Status added = AddEntry(archive, entry); !added) {
            zip_discard(archive);
            return Fail("bundle " + target.string() + ": " + added.Error());
        }
    }
    // A failed zip_close leaves the archive open, so it still has to be discarded; the error text
    // belongs to the archive and is copied before that.
    if (zip_close(archive) != 0) {
        std::string text = zip_strerror(archive);
        zip_discard(archive);
        return Fail("cannot write bundle " + target.string() + ": " + text);
    }
    return {};
}

Result<BundleManifest> PublishBundles(const std::vector<BundleSource>& bundles, const fs::path& publishFolder,
                                      std::string_view manifestName) {
    if (Status safe = CheckSafeFileName(manifestName, "manifest name"); !safe) return safe.TakeFailure();
    std::set<std::string> names;
    for (const BundleSource& bundle : bundles) {
        if (Status safe = CheckSafeFileName(bundle.name, "bundle name"); !safe) return safe.TakeFailure();
        if (!names.insert(Lower(bundle.name)).second)
            return Fail(fmt::format("bundle \"{}\" is listed twice", Lower(bundle.name)));
    }
    // Compared in lower case, although the manifest's file keeps the case it was given. Sharing a
    // name, the manifest would overwrite that bundle.
    if (names.contains(Lower(manifestName)))
        return Fail(fmt::format("bundle \"{}\" has the manifest's name", manifestName));
    auto dependencies = FullDependencies(bundles);
    if (!dependencies) return dependencies.TakeFailure();

    std::error_code error;
    fs::create_directories(publishFolder, error);
    if (error) return Fail("cannot create " + publishFolder.string() + ": " + error.message());
    BundleManifest manifest;
    for (const BundleSource& bundle : bundles) {
        std::string name = Lower(bundle.name);
        fs::path target = publishFolder / name;
        if (Status written = BundleWriter::Write(target, bundle.entries); !written) return written.TakeFailure();
        // Hashed from the finished file, after Write has closed the archive.
        auto hash = Xxh3::HashFile(target);
        if (!hash) return hash.TakeFailure();
        manifest.Add(name, hash.Value(), dependencies.Value()[name]);
    }
    // A failure before this point leaves an earlier manifest bundle in place, while bundles
    // already written stay. The vector owns the JSON text until Write returns, as the archive
    // needs.
    std::vector<BundleEntrySource> manifestEntries = {
        {std::string(BundleManifest::AssetName) + ".json", {}, manifest.ToJson()}};
    if (Status written = BundleWriter::Write(publishFolder / std::string(manifestName), manifestEntries); !written)
        return written.TakeFailure();
    return manifest;
}

Result<BundleManifest> PublishBundles(const fs::path& catalogueDir, const fs::path& publishDir,
                                      std::string_view manifestName) {
    std::error_code error;
    if (!fs::is_directory(catalogueDir, error)) return Fail(catalogueDir.string() + " is not a folder");
    std::vector<fs::path> folders;
    // An error on opening or advancing ends the loop and is reported after it.
    for (fs::directory_iterator it(catalogueDir, error), end; !error && it != end; it.increment(error))
        if (it->is_directory(error)) folders.push_back(it->path());
    if (error) return Fail("cannot list " + catalogueDir.string() + ": " + error.message());
    // Directory order is unspecified. Sorting fixes the order of the manifest's entries, and so
    // its bytes.
    std::sort(folders.begin(), folders.end(), [](const fs::path& a, const fs::path& b) {
        return Lower(a.filename().string()) < Lower(b.filename().string());
    });

    std::vector<BundleSource> bundles;
    for (const fs::path& folder : folders) {
        BundleSource bundle{folder.filename().string(), {}, {}};
        std::vector<fs::path> files;
        for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
            if (it->is_regular_file(error)) files.push_back(it->path());
        if (error) return Fail("cannot list " + folder.string() + ": " + error.message());
        // The order of the files becomes the order of the zip entries, which affects the bundle's
        // hash.
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            // Forward slashes on every platform, as zip entry names need. The comparison covers
            // the whole relative path, so a ".dependencies" deeper down is an ordinary entry.
            std::string relative = file.lexically_relative(folder).generic_string();
            if (relative == ".dependencies") {
                std::ifstream in(file);
                // Trimming the end also removes the '\r' of a CRLF file; blank lines are skipped,
                // and leading spaces stay part of the name.
                for (std::string line; std::getline(in, line);) {
                    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
                    if (!line.empty()) bundle.dependencies.push_back(line);
                }
                continue;
            }
            bundle.entries.push_back({relative, file, std::nullopt});
        }
        bundles.push_back(std::move(bundle));
    }
    return PublishBundles(bundles, publishDir, manifestName);
}
