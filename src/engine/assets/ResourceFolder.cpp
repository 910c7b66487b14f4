/*
 * Finds resources in a folder by path without extension and loads them as text, sprites, atlases
 * or video clips. The load methods pass their own extension list to Find, which first runs
 * CheckPath and then lists the parent folder for a match. Text and atlas tables are read at once,
 * while pictures and videos are returned as file paths for later use. AssetNames goes the other
 * way and lists the names that such paths can use.
 */
#include "engine/assets/ResourceFolder.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace {
// The order is the preference: with both "a.txt" and "a.json" present, LoadTextAsset("a") takes
// "a.txt".
constexpr std::array<std::string_view, 9> textExtensions = {"txt", "bytes", "json", "csv", "tsv", "xml", "yaml", "html", "htm"};
constexpr std::array<std::string_view, 3> pictureExtensions = {"png", "jpg", "jpeg"};
constexpr std::array<std::string_view, 1> atlasExtensions = {"json"};
constexpr std::array<std::string_view, 5> videoExtensions = {"mp4", "m4v", "mov", "webm", "mkv"};

// Binary mode keeps the bytes as they are on disk, with no line-end conversion.
Result<std::string> ReadWhole(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return Fail(fmt::format("cannot open {}", file.string()));
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return Fail(fmt::format("cannot read {}", file.string()));
    return bytes;
}

std::string LastSegment(std::string_view path) {
    auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}
}  // namespace

ResourceFolder::ResourceFolder(fs::path root_) : root(std::move(root_)) {}

// Works on the text alone and does not touch the disk. Find relies on it before joining: an
// absolute path would replace the root, and a NUL would cut the name short in system calls.
const char* ResourceFolder::CheckPath(std::string_view path) {
    if (path.empty()) return "the path is empty";
    if (path.find('\0') != std::string_view::npos) return "the path holds a NUL byte";
    if (path.find('\\') != std::string_view::npos) return "the path holds a backslash";
    if (path.front() == '/') return "the path is absolute";
    std::size_t start = 0;
    // `<=` lets a trailing slash be seen: for "a/" the second round starts at 2, equal to the
    // size, and finds an empty segment. For "a" the next start is 2, past the size of 1, and the
    // loop ends.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view segment = path.substr(start, end - start);
        if (segment.empty()) return "the path has an empty segment";
        // Whole segments are compared, so a name such as "a..b" passes.
        if (segment == "." || segment == "..") return "the path has a \".\" or \"..\" segment";
        start = end + 1;
    }
    return nullptr;
}

Result<fs::path> ResourceFolder::Find(std::string_view path, std::span<const std::string_view> extensions) const {
    if (const char* problem = CheckPath(path)) return Fail(fmt::format("resource \"{}\": {}", path, problem));
    fs::path wanted = root / fs::path(std::string(path));
    // The full last segment, not its stem, so "icon.small" looks for "icon.small.png".
    std::string base = wanted.filename().string();
    std::error_code error;
    fs::directory_iterator folder(wanted.parent_path(), error);
    if (error) return Fail(fmt::format("resource \"{}\": not found in {}", path, root.string()));

    std::set<std::string> found;  // extensions of the files named "<base>.<extension>", sorted
    for (const auto& entry : folder) {
        std::string fileName = entry.path().filename().string();
        // The name must be the base, a dot and at least one more character. Comparing listed names
        // keeps the file name's case exact even where the file system ignores case.
        if (fileName.size() <= base.size() + 1 || fileName.compare(0, base.size(), base) != 0 || fileName[base.size()] != '.')
            continue;
        std::string extension = fileName.substr(base.size() + 1);
        // For base "icon", "icon.small.png" leaves "small.png"; the dot in it shows that the file
        // belongs to the resource "icon.small".
        if (extension.find('.') != std::string::npos || !entry.is_regular_file(error)) continue;
        found.insert(extension);
    }
    if (extensions.empty() && !found.empty()) return wanted.parent_path() / (base + "." + *found.begin());
    // The caller's order decides, not the sorted one. The comparison is exact, so "PNG" does not
    // match "png".
    for (std::string_view extension : extensions)
        if (found.count(std::string(extension))) return wanted.parent_path() / (base + "." + std::string(extension));
    return Fail(fmt::format("resource \"{}\": not found in {}", path, root.string()));
}

Result<TextAsset> ResourceFolder::LoadTextAsset(std::string_view path) const {
    auto file = Find(path, textExtensions);
    if (!file) return file.TakeFailure();
    auto bytes = ReadWhole(file.Value());
    if (!bytes) return bytes.TakeFailure();
    return TextAsset{LastSegment(path), std::move(bytes.Value())};
}

Result<Sprite> ResourceFolder::LoadSprite(std::string_view path) const {
    auto file = Find(path, pictureExtensions);
    if (!file) return file.TakeFailure();
    // The whole picture; its size is known once it is decoded, so the rectangle stays empty here.
    return Sprite{LastSegment(path), file.Value(), nullptr, {}};
}

Result<SpriteAtlas> ResourceFolder::LoadSpriteAtlas(std::string_view path) const {
    auto file = Find(path, atlasExtensions);
    if (!file) return file.TakeFailure();
    auto table = ReadWhole(file.Value());
    if (!table) return table.TakeFailure();
    // The first parse, without a picture, checks the table and learns the picture's name. The
    // sprites carry the picture's path, so the table is parsed again once that is known.
    auto atlas = SpriteAtlas::Parse(LastSegment(path), table.Value(), {}, nullptr);
    if (!atlas) return atlas.TakeFailure();
    // The picture must sit beside the table; the name comes from a file, so it may not leave the folder.
    std::string image = atlas->ImageName();
    // A table that names no picture gets the default beside it: "ui/icons" uses "icons.png".
    if (image.empty()) image = LastSegment(path) + ".png";
    // CheckPath alone would allow "sub/a.png"; the slash test limits the name to a single segment.
    if (CheckPath(image) || image.find('/') != std::string::npos)
        return Fail(fmt::format("sprite atlas \"{}\": the picture name \"{}\" is not a plain file name", path, image));
    fs::path picture = file->parent_path() / image;
    std::error_code error;
    if (!fs::is_regular_file(picture, error))
        return Fail(fmt::format("sprite atlas \"{}\": picture {} not found", path, picture.string()));
    return SpriteAtlas::Parse(LastSegment(path), table.Value(), picture, nullptr);
}

Result<VideoClip> ResourceFolder::LoadVideoClip(std::string_view path) const {
    auto file = Find(path, videoExtensions);
    if (!file) return file.TakeFailure();
    std::error_code error;
    // The size comes from the file system; the video itself is not read here.
    auto size = fs::file_size(file.Value(), error);
    if (error) return Fail(fmt::format("cannot read {}: {}", file->string(), error.message()));
    return VideoClip{LastSegment(path), file.Value(), 0, size};
}

std::vector<std::string> ResourceFolder::AssetNames(std::string_view under) const {
    // The set sorts the names and merges files that differ only in extension: "icon.png" and
    // "icon.json" give one "icon".
    std::set<std::string> names;
    fs::path start = root;
    if (!under.empty()) {
        if (CheckPath(under)) return {};
        start = root / fs::path(std::string(under));
    }
    std::error_code error;
    // A missing folder or an error while walking ends the loop, and the names gathered so far are
    // returned.
    for (fs::recursive_directory_iterator it(start, error), end; !error && it != end; it.increment(error)) {
        if (!it->is_regular_file(error) || !it->path().has_extension()) continue;
        // Relative to the root even when `under` is given, so a result can be passed straight to
        // the load methods. Just the last extension is dropped: "a/b.c.txt" becomes "a/b.c".
        fs::path relative = it->path().lexically_relative(root);
        relative.replace_extension();
        names.insert(relative.generic_string());
    }
    return {names.begin(), names.end()};
}
