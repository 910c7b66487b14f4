/*
 * Opens a zip archive as a container of named assets and hands out texts, pictures, sprite atlases
 * and videos from it. BuildIndex runs once after the archive is opened and fills two lookups:
 * lower-case names without extension for callers, and full entry names for reading. The Load
 * methods check that the bundle is still open, choose an entry and take its bytes from ReadEntry;
 * a video instead yields a byte range of the bundle file, found through DataOffset. BundleOpening
 * does the same opening in two steps, one per call.
 */
#include "engine/assets/Bundle.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <zip.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>

namespace {
// Lower case and without the dot, because that is how BuildIndex stores an entry's extension.
constexpr std::array<std::string_view, 3> pictureExtensions = {"png", "jpg", "jpeg"};
constexpr std::array<std::string_view, 5> videoExtensions = {"mp4", "m4v", "mov", "webm", "mkv"};
// An entry read into memory larger than this is a damaged or hostile bundle, not an asset.
constexpr zip_uint64_t MaxEntryBytes = 512ull << 20;
// Entries are read in pieces of this size.
constexpr std::size_t ReadPiece = 1u << 20;
// Deflate cannot grow data more than this: its longest copy (258 bytes) costs at least two bits.
constexpr zip_uint64_t DeflateMostGrowth = 1032;

// Index keys and looked-up names both pass through here, which makes asset names case-insensitive.
// The lambda takes unsigned char because tolower is undefined for negative values, which a plain
// char above 127 can be.
std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower;
}

bool IsOneOf(std::string_view extension, std::span<const std::string_view> list) {
    return std::find(list.begin(), list.end(), extension) != list.end();
}

std::string ZipErrorText(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    // The text belongs to the error object, so it is copied before zip_error_fini releases it.
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

// Reads a little-endian number of up to 8 bytes: 0x34 0x12 gives 0x1234. The caller makes sure
// that `count` bytes are there.
std::uint64_t Little(const unsigned char* bytes, int count) {
    std::uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = (value << 8) | bytes[i];
    return value;
}

// Whether `size` bytes at `offset` lie inside a file of `fileSize` bytes. Both come from the file
// itself, so the sum is never formed: a hostile zip64 value would wrap it.
bool FitsIn(std::uint64_t fileSize, std::uint64_t offset, std::uint64_t size) {
    // The size is compared first, so the subtraction cannot go below zero. In a file of 100 bytes,
    // 30 bytes fit at offset 70 but not at 71.
    return size <= fileSize && offset <= fileSize - size;
}

// Reads `size` bytes at `offset`; false when the file is shorter.
bool ReadAt(std::ifstream& in, std::uint64_t fileSize, std::uint64_t offset, std::size_t size,
            std::vector<unsigned char>& out) {
    if (!FitsIn(fileSize, offset, size)) return false;
    out.resize(size);
    // An earlier read that hit the end leaves its flags set, and reads would keep failing until
    // they are cleared.
    in.clear();
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(size));
    return static_cast<std::size_t>(in.gcount()) == size;
}

// Why an entry's declared sizes cannot be true in a file of `fileSize` bytes; empty when they can.
std::string ImpossibleSizes(const zip_stat_t& facts, std::uint64_t fileSize) {
    if (facts.comp_size > fileSize)
        return fmt::format("it claims {} bytes of data in a file of {}", facts.comp_size, fileSize);
    // Encrypted data starts with a header of its own (and libzip refuses it without a password).
    bool encrypted = (facts.valid & ZIP_STAT_ENCRYPTION_METHOD) && facts.encryption_method != ZIP_EM_NONE;
    if (facts.comp_method == ZIP_CM_STORE && !encrypted && facts.size != facts.comp_size)
        return fmt::format("it is stored in {} bytes but claims {}", facts.comp_size, facts.size);
    // Dividing avoids the overflow a multiplication could cause. The division rounds down, so the
    // limit is slightly generous: 10 deflated bytes pass with a claim of up to 11351 bytes and
    // fail from 11352.
    if (facts.comp_method == ZIP_CM_DEFLATE && facts.size / DeflateMostGrowth > facts.comp_size)
        return fmt::format("{} deflated bytes cannot give the {} it claims", facts.comp_size, facts.size);
    return {};
}

// The zip directory's local-header offset of every entry. libzip reads the same directory but does
// not expose where an entry's data starts, which a player reading in place needs.
Result<std::map<std::string, std::uint64_t, std::less<>>> ReadLocalHeaderOffsets(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return Fail("cannot open " + file.string());
    in.seekg(0, std::ios::end);
    std::uint64_t fileSize = static_cast<std::uint64_t>(in.tellg());
    // The end record has 22 fixed bytes and a comment of at most 65535, so it must begin within
    // this tail.
    std::size_t tail = static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, 22 + 65535));
    std::vector<unsigned char> bytes;
    const std::string bad = "damaged zip directory in " + file.string();
    if (tail < 22 || !ReadAt(in, fileSize, fileSize - tail, tail, bytes)) return Fail(bad);
    // Searches backwards from the last place where a whole record fits. The loop also stops at 0
    // without a match, hence the second look at the signature.
    std::size_t at = tail - 22;
    while (at > 0 && Little(&bytes[at], 4) != 0x06054b50) --at;
    if (Little(&bytes[at], 4) != 0x06054b50) return Fail(bad);
    std::uint64_t eocd = fileSize - tail + at;
    std::uint64_t count = Little(&bytes[at + 10], 2);
    std::uint64_t directorySize = Little(&bytes[at + 12], 4);
    std::uint64_t directoryOffset = Little(&bytes[at + 16], 4);
    // A saturated field means that the real value did not fit and stands in the zip64 end record.
    // Its position is in a 20-byte locator directly before the ordinary end record.
    if (count == 0xffff || directoryOffset == 0xffffffff || directorySize == 0xffffffff) {
        std::vector<unsigned char> locator;
        if (eocd < 20 || !ReadAt(in, fileSize, eocd - 20, 20, locator) || Little(locator.data(), 4) != 0x07064b50) return Fail(bad);
        std::vector<unsigned char> record;
        if (!ReadAt(in, fileSize, Little(&locator[8], 8), 56, record) || Little(record.data(), 4) != 0x06064b50) return Fail(bad);
        count = Little(&record[32], 8);
        directorySize = Little(&record[40], 8);
        directoryOffset = Little(&record[48], 8);
    }
    // The whole directory is read into memory next, so its size is limited to 256 MiB as well as
    // to the file.
    if (!FitsIn(fileSize, directoryOffset, directorySize) || directorySize > (256u << 20)) return Fail(bad);
    std::vector<unsigned char> directory;
    if (!ReadAt(in, fileSize, directoryOffset, static_cast<std::size_t>(directorySize), directory)) return Fail(bad);

    std::map<std::string, std::uint64_t, std::less<>> offsets;
    std::size_t pos = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        // Each directory record has 46 fixed bytes, followed by the name, the extra field and the
        // comment. Both length checks come before the bytes they cover are read.
        if (pos + 46 > directory.size() || Little(&directory[pos], 4) != 0x02014b50) return Fail(bad);
        std::size_t nameLength = Little(&directory[pos + 28], 2);
        std::size_t extraLength = Little(&directory[pos + 30], 2);
        std::size_t commentLength = Little(&directory[pos + 32], 2);
        if (pos + 46 + nameLength + extraLength + commentLength > directory.size()) return Fail(bad);
        std::uint64_t uncompressed = Little(&directory[pos + 24], 4);
        std::uint64_t compressed = Little(&directory[pos + 20], 4);
        std::uint64_t offset = Little(&directory[pos + 42], 4);
        std::string name(reinterpret_cast<const char*>(&directory[pos + 46]), nameLength);
        // Zip64: the 64-bit values stand in the extra field, in this order, for each field saturated.
        std::size_t extra = pos + 46 + nameLength;
        std::size_t extraEnd = extra + extraLength;
        // The extra field is a row of blocks, each with a 2-byte id, a 2-byte length and its data.
        // Blocks with other ids are stepped over.
        while (extra + 4 <= extraEnd) {
            std::uint64_t id = Little(&directory[extra], 2);
            std::size_t length = Little(&directory[extra + 2], 2);
            if (extra + 4 + length > extraEnd) return Fail(bad);
            if (id == 0x0001) {
                std::size_t field = extra + 4;
                for (std::uint64_t* value : {&uncompressed, &compressed, &offset}) {
                    // A value that fitted has no place in the block. With just the offset
                    // saturated, the first 8 bytes are the offset; with all three, it stands 16
                    // bytes in.
                    if (*value != 0xffffffff) continue;
                    if (field + 8 > extra + 4 + length) return Fail(bad);
                    *value = Little(&directory[field], 8);
                    field += 8;
                }
            }
            extra += 4 + length;
        }
        // The key is the raw name from the directory, which DataOffset matches against
        // Entry::storedName.
        offsets[name] = offset;
        pos += 46 + nameLength + extraLength + commentLength;
    }
    return offsets;
}
}  // namespace

// Takes over the open archive; Unload closes it.
Bundle::Bundle(std::filesystem::path file_, zip* archive_) : file(std::move(file_)), archive(archive_) {}

Bundle::~Bundle() { Unload(); }

void Bundle::Unload() {
    // Closes the archive without writing anything back. The null pointer then makes a second call
    // harmless, so the destructor may follow an explicit Unload, and CheckLoaded reports the
    // bundle as unloaded.
    if (archive) zip_discard(archive);
    archive = nullptr;
}

// The caller owns the returned handle. Bundle::Open and BundleOpening::Step hand it straight to a
// new Bundle.
Result<zip*> Bundle::OpenArchive(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return Fail("bundle file " + file.string() + " not found");
    int code = 0;
    zip* archive = zip_open(file.c_str(), ZIP_RDONLY, &code);
    if (!archive) return Fail("cannot open bundle " + file.string() + ": " + ZipErrorText(code));
    return archive;
}

Status Bundle::BuildIndex() {
    zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        // Two forms of the name are kept: the converted one for lookups and messages, and the raw
        // bytes for finding the entry again in the directory that ReadLocalHeaderOffsets reads.
        const char* guessed = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        const char* stored = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        if (!guessed || !stored) return Fail("cannot read the entry names of bundle " + file.string());
        std::string name = guessed;
        if (name.empty() || name.back() == '/') continue;  // folders hold no asset
        std::size_t slash = name.rfind('/');
        std::size_t dot = name.rfind('.');
        // A dot counts when it comes after the last slash: "songs/Intro.MP4" gives the name
        // "songs/intro" and the extension "mp4", while "v1.2/intro" has no extension.
        bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
        std::string assetName = Lower(hasExtension ? std::string_view(name).substr(0, dot) : std::string_view(name));
        Entry entry{name, stored, hasExtension ? Lower(std::string_view(name).substr(dot + 1)) : std::string(),
                    static_cast<std::uint64_t>(i)};
        // Entries that differ just in extension or case share one name, as an atlas table and its
        // picture can; the loader picks among them by extension.
        assets[assetName].push_back(std::move(entry));
    }
    // This needs a pass of its own: the pointers lead into the vectors, which may move their
    // entries while they still grow.
    for (auto& [name, entries] : assets)
        for (const Entry& entry : entries) byEntryName[entry.entryName] = &entry;
    return {};
}

Result<std::shared_ptr<Bundle>> Bundle::Open(const std::filesystem::path& file,
                                            const std::function<void(float)>& onProgress) {
    auto archive = OpenArchive(file);
    if (!archive) return archive.TakeFailure();
    // From here the bundle owns the archive, so a failure to index closes it on return.
    std::shared_ptr<Bundle> bundle(new Bundle(file, archive.Value()));
    if (onProgress) onProgress(0.5f);
    if (Status indexed = bundle->BuildIndex(); !indexed) return indexed.TakeFailure();
    if (onProgress) onProgress(1.0f);
    return bundle;
}

std::vector<std::string> Bundle::AllAssetNames() const {
    std::vector<std::string> names;
    names.reserve(assets.size());
    for (const auto& [name, entries] : assets) names.push_back(name);
    return names;
}

bool Bundle::HasAsset(std::string_view name) const { return assets.find(Lower(name)) != assets.end(); }

std::vector<std::string> Bundle::AssetNames(std::string_view under) const {
    if (under.empty()) return AllAssetNames();
    std::string prefix = Lower(under);
    // The slash keeps the match to whole folder names: "Song" becomes "song/" and does not match
    // "songs/intro".
    if (prefix.back() != '/') prefix += '/';
    std::vector<std::string> names;
    for (const auto& [name, entries] : assets)
        if (name.starts_with(prefix)) names.push_back(name);
    return names;
}

// Has to pass before the archive handle is used, since Unload leaves it null while the index
// remains.
Status Bundle::CheckLoaded() const {
    if (!archive) return Fail("bundle " + file.string() + " is unloaded");
    return {};
}

// The order of `extensions` decides, not the order in the archive: with png before jpg, the png is
// chosen even if the jpg was stored first. The pointer leads into the index and is null when
// nothing matches.
const Bundle::Entry* Bundle::Find(std::string_view name, std::initializer_list<std::string_view> extensions) const {
    auto found = assets.find(Lower(name));
    if (found == assets.end()) return nullptr;
    for (std::string_view extension : extensions)
        for (const Entry& entry : found->second)
            if (entry.extension == extension) return &entry;
    return nullptr;
}

// Expects the full entry name with folder and extension, not the lower-case asset name. The
// declared sizes are checked before reading, and the bytes are returned after the entry has been
// read to its end without an error.
Result<std::string> Bundle::ReadEntry(std::string_view entryName) const {
    if (Status loaded = CheckLoaded(); !loaded) return loaded.TakeFailure();
    auto found = byEntryName.find(entryName);
    if (found == byEntryName.end())
        return Fail(fmt::format("bundle {} has no entry \"{}\"", file.string(), entryName));
    const Entry& entry = *found->second;
    zip_stat_t facts;
    constexpr zip_uint64_t needed = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD;
    // libzip marks in `valid` which facts it filled in; a field without its mark must not be used.
    if (zip_stat_index(archive, entry.index, 0, &facts) != 0 || (facts.valid & needed) != needed)
        return Fail(fmt::format("cannot read entry \"{}\" of bundle {}", entryName, file.string()));
    if (facts.size > MaxEntryBytes)
        return Fail(fmt::format("entry \"{}\" of bundle {} is too large to read", entryName, file.string()));
    std::error_code error;
    std::uint64_t fileSize = std::filesystem::file_size(file, error);
    if (std::string impossible = error ? error.message() : ImpossibleSizes(facts, fileSize); !impossible.empty())
        return Fail(fmt::format("entry \"{}\" of bundle {} is damaged: {}", entryName, file.string(), impossible));
    zip_file_t* opened = zip_fopen_index(archive, entry.index, 0);
    if (!opened)
        return Fail(fmt::format("cannot read entry \"{}\" of bundle {}: {}", entryName, file.string(),
                                zip_strerror(archive)));
    // The buffer grows with the bytes that really arrive, never ahead of them to the declared size.
    std::string bytes;
    // An entry of 2.5 MiB arrives in pieces of at most 1 MiB. An empty entry skips the loop and
    // goes straight to the check below.
    while (bytes.size() < facts.size) {
        std::size_t before = bytes.size();
        std::size_t piece = static_cast<std::size_t>(std::min<zip_uint64_t>(facts.size - before, ReadPiece));
        bytes.resize(before + piece);
        zip_int64_t got = zip_fread(opened, bytes.data() + before, piece);
        // Cuts the buffer back to what arrived. An error is reported as -1 and counts as zero
        // bytes, so the loop ends with the size unchanged.
        bytes.resize(before + static_cast<std::size_t>(std::max<zip_int64_t>(got, 0)));
        if (got <= 0) break;
    }
    // libzip checks the CRC when it reaches the end of the entry, so read on to the end.
    char probe[1];
    // Zero means a clean end. One more byte means the entry is longer than declared, and -1 means
    // a read or checksum error.
    bool complete = bytes.size() == facts.size && zip_fread(opened, probe, sizeof probe) == 0;
    // Copied before zip_fclose, which releases the object that holds the text.
    std::string why = complete ? std::string() : zip_file_strerror(opened);
    zip_fclose(opened);
    if (!complete)
        return Fail(fmt::format("entry \"{}\" of bundle {} is damaged: {}", entryName, file.string(), why));
    return bytes;
}

Result<TextAsset> Bundle::LoadTextAsset(std::string_view name) const {
    if (Status loaded = CheckLoaded(); !loaded) return loaded.TakeFailure();
    auto found = assets.find(Lower(name));
    const Entry* entry = Find(name, {"txt", "bytes", "json", "csv", "tsv", "xml", "yaml", "html", "htm"});
    // Any other entry that is neither a picture nor a video (a database copy, say) is text too.
    if (!entry && found != assets.end()) {
        // Here the order in the archive decides, as there is no preferred extension left.
        for (const Entry& candidate : found->second)
            if (!IsOneOf(candidate.extension, pictureExtensions) && !IsOneOf(candidate.extension, videoExtensions)) {
                entry = &candidate;
                break;
            }
    }
    if (!entry) return Fail(fmt::format("bundle {} has no text asset \"{}\"", file.string(), name));
    auto bytes = ReadEntry(entry->entryName);
    if (!bytes) return bytes.TakeFailure();
    // The asset carries the last part of the entry name in its original case: "data/Words.txt"
    // becomes "Words".
    std::string assetName = std::filesystem::path(entry->entryName).stem().string();
    return TextAsset{assetName, std::move(bytes.Value())};
}

// Returns the picture's bytes still encoded, in a buffer that copies of the sprite can share.
Result<Sprite> Bundle::LoadSprite(std::string_view name) const {
    if (Status loaded = CheckLoaded(); !loaded) return loaded.TakeFailure();
    const Entry* entry = Find(name, {"png", "jpg", "jpeg"});
    if (!entry) return Fail(fmt::format("bundle {} has no sprite \"{}\"", file.string(), name));
    auto bytes = ReadEntry(entry->entryName);
    if (!bytes) return bytes.TakeFailure();
    std::string assetName = std::filesystem::path(entry->entryName).stem().string();
    // The whole picture; its size is known once it is decoded, so the rectangle stays empty here.
    return Sprite{assetName, {}, std::make_shared<const std::string>(std::move(bytes.Value())), {}};
}

Result<SpriteAtlas> Bundle::LoadSpriteAtlas(std::string_view name) const {
    if (Status loaded = CheckLoaded(); !loaded) return loaded.TakeFailure();
    const Entry* table = Find(name, {"json"});
    if (!table) return Fail(fmt::format("bundle {} has no sprite atlas \"{}\"", file.string(), name));
    auto json = ReadEntry(table->entryName);
    if (!json) return json.TakeFailure();
    std::string assetName = std::filesystem::path(table->entryName).stem().string();
    // The table is parsed twice: first without a picture, to learn the picture's name, then again
    // below with the bytes in hand.
    auto parsed = SpriteAtlas::Parse(assetName, json.Value(), {}, nullptr);
    if (!parsed) return parsed.TakeFailure();
    // The picture is the entry the table names, in the table's folder of the archive.
    std::string image = parsed->ImageName().empty() ? assetName + ".png" : parsed->ImageName();
    std::string folder = std::filesystem::path(table->entryName).parent_path().string();
    std::string imageEntry = folder.empty() ? image : folder + "/" + image;
    // Looks up the exact entry and not an asset name, so the name in the table must include the
    // extension.
    auto picture = ReadEntry(imageEntry);
    if (!picture) return Fail(fmt::format("sprite atlas \"{}\": {}", name, picture.Error()));
    return SpriteAtlas::Parse(assetName, json.Value(), {}, std::make_shared<const std::string>(std::move(picture.Value())));
}

Result<std::uint64_t> Bundle::DataOffset(const Entry& entry) const {
    // The directory is read on the first request and kept for later ones. A failed read is not
    // kept, so the next request tries again.
    if (!localHeaders) {
        auto offsets = ReadLocalHeaderOffsets(file);
        if (!offsets) return offsets.TakeFailure();
        localHeaders = std::move(offsets.Value());
    }
    auto found = localHeaders->find(entry.storedName);
    if (found == localHeaders->end())
        return Fail(fmt::format("entry \"{}\" missing from the directory of bundle {}", entry.entryName, file.string()));
    std::ifstream in(file, std::ios::binary);
    std::error_code error;
    std::uint64_t fileSize = std::filesystem::file_size(file, error);
    std::vector<unsigned char> header;
    if (!in || error || !ReadAt(in, fileSize, found->second, 30, header) || Little(header.data(), 4) != 0x04034b50)
        return Fail(fmt::format("damaged local header of entry \"{}\" in bundle {}", entry.entryName, file.string()));
    // The local header has 30 fixed bytes, then a name and an extra field whose lengths stand at
    // 26 and 28. With the header at 1000, a name of 9 and an extra field of 20, the data starts at
    // 1059. The lengths come from here because the local extra field can differ from the
    // directory's.
    return found->second + 30 + Little(&header[26], 2) + Little(&header[28], 2);
}

// Reads none of the video's data: the clip names the bundle file and the range to play. That works
// just for data kept as it is, so compressed and encrypted entries are refused.
Result<VideoClip> Bundle::LoadVideoClip(std::string_view name) const {
    if (Status loaded = CheckLoaded(); !loaded) return loaded.TakeFailure();
    const Entry* entry = Find(name, {"mp4", "m4v", "mov", "webm", "mkv"});
    if (!entry) return Fail(fmt::format("bundle {} has no video clip \"{}\"", file.string(), name));
    zip_stat_t facts;
    constexpr zip_uint64_t needed = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE;
    if (zip_stat_index(archive, entry->index, 0, &facts) != 0 || (facts.valid & needed) != needed)
        return Fail(fmt::format("cannot read entry \"{}\" of bundle {}", entry->entryName, file.string()));
    bool stored = (facts.valid & ZIP_STAT_COMP_METHOD) && facts.comp_method == ZIP_CM_STORE;
    bool plain = !(facts.valid & ZIP_STAT_ENCRYPTION_METHOD) || facts.encryption_method == ZIP_EM_NONE;
    if (!stored || !plain)
        return Fail(fmt::format("video \"{}\" in bundle {} is compressed; videos must be stored to be played in place",
                                entry->entryName, file.string()));
    auto offset = DataOffset(*entry);
    if (!offset) return offset.TakeFailure();
    std::error_code error;
    std::uint64_t fileSize = std::filesystem::file_size(file, error);
    // The offset was worked out from lengths inside the file, so the range is checked against the
    // file's real size before it is handed on.
    if (error || !FitsIn(fileSize, offset.Value(), facts.size))
        return Fail(fmt::format("video \"{}\" lies outside bundle file {}", entry->entryName, file.string()));
    // The player reads `size` bytes in place: with a stored size of its own that differs, one of
    // the two is false and the range would end inside the entry or past it.
    if (std::string impossible = ImpossibleSizes(facts, fileSize); !impossible.empty())
        return Fail(fmt::format("video \"{}\" in bundle {} is damaged: {}", entry->entryName, file.string(), impossible));
    std::string assetName = std::filesystem::path(entry->entryName).stem().string();
    return VideoClip{assetName, file, offset.Value(), facts.size};
}

// Nothing is opened yet; the work starts with the first Step.
std::shared_ptr<BundleOpening> BundleOpening::Start(std::filesystem::path file) {
    return std::shared_ptr<BundleOpening>(new BundleOpening(std::move(file)));
}

// Call until it returns true. The first call opens the archive and the second builds the index, so
// the caller can do other work in between. True means finished, not successful: `error` holds the
// reason after a failure, and further calls change nothing.
bool BundleOpening::Step() {
    if (done) return true;
    if (!bundle) {
        auto archive = Bundle::OpenArchive(file);
        if (!archive) {
            error = archive.Error();
            done = true;
            return true;
        }
        bundle.reset(new Bundle(file, archive.Value()));
        progress = 0.5f;
        return false;
    }
    if (Status indexed = bundle->BuildIndex(); !indexed) {
        error = indexed.Error();
        // Drops the half-indexed bundle, which also closes its archive. Progress still reaches 1
        // below, since the work is over.
        bundle.reset();
    }
    progress = 1.0f;
    done = true;
    return true;
}
