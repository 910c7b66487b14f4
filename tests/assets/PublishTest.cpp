/*
 * Covers the way from a catalogue of source folders to published bundles, and from a downloaded
 * bundle into the cache. PublishBundles writes one file per bundle plus a manifest bundle, and
 * BundleManifest reads back the names, hashes and dependencies. The hash ties the parts together:
 * the manifest states the Xxh3 of each published file, and BundleCache accepts a file only if its
 * bytes match the hash it is stored under. The manifest tests need no files; the others work in a
 * temporary folder of their own.
 */
#include "engine/assets/Bundle.h"
#include "engine/assets/BundleCache.h"
#include "engine/assets/BundleManifest.h"
#include "engine/assets/BundleWriter.h"
#include "engine/assets/Xxh3.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {
const std::string HashA = "0123456789abcdef0123456789abcdef";
const std::string HashB = "fedcba9876543210fedcba9876543210";

void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A folder that does not exist gives an empty list, so a test can ask whether anything was written
// without knowing if the folder was created. The names are sorted because directory_iterator
// promises no order.
std::vector<std::string> FilesIn(const fs::path& folder) {
    std::vector<std::string> names;
    if (!fs::exists(folder)) return names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class PublishTest : public ::testing::Test {
protected:
    // Clears leftovers of an interrupted run first, as the tests compare complete folder listings
    // and a stray file would fail them.
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("songs-publish-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    fs::path folder;
};
}  // namespace

TEST(BundleManifestTest, AnswersTheThreeQueriesInAnyCase) {
    auto manifest = BundleManifest::Parse(R"({"format": 1, "bundles": [
        {"name": "shared", "hash": ")" + HashA + R"(", "dependencies": []},
        {"name": "MasterData", "hash": ")" + HashB + R"(", "dependencies": ["shared"]}]})");
    ASSERT_TRUE(manifest) << manifest.Error();
    // Names come back in lower case but in the order of the document, with "shared" ahead of
    // "masterdata".
    EXPECT_EQ(manifest->GetAllAssetBundles(), (std::vector<std::string>{"shared", "masterdata"}));
    EXPECT_EQ(manifest->GetAssetBundleHash("MasterData"), HashB);
    EXPECT_EQ(manifest->GetAssetBundleHash("masterdata"), HashB);
    EXPECT_EQ(manifest->GetAllDependencies("MASTERDATA"), std::vector<std::string>{"shared"});
    // An unknown bundle is no error: its hash is the empty string and its dependency list is
    // empty.
    EXPECT_EQ(manifest->GetAssetBundleHash("unknown"), "");
    EXPECT_TRUE(manifest->GetAllDependencies("unknown").empty());

    // Compares the two JSON texts, so what Parse reads and ToJson writes must agree without loss.
    auto again = BundleManifest::Parse(manifest->ToJson());
    ASSERT_TRUE(again) << again.Error();
    EXPECT_EQ(again->ToJson(), manifest->ToJson());
}

TEST(BundleManifestTest, RefusesMalformedDocuments) {
    // The dependencies are passed as raw JSON, so a case can insert any array; by default there
    // are none.
    auto entry = [](const std::string& name, const std::string& hash, const std::string& deps = "[]") {
        return R"({"name": ")" + name + R"(", "hash": ")" + hash + R"(", "dependencies": )" + deps + "}";
    };
    auto document = [](const std::string& entries) { return R"({"format": 1, "bundles": [)" + entries + "]}"; };
    struct Case {
        std::string json;
        std::string errorPart;
    };
    // The large formats guard against narrowing: 4294967297 is 2^32 + 1 and -4294967295 is 1 -
    // 2^32, and both become the valid 1 when cut to 32 bits. 18446744073709551617 is 2^64 + 1, too
    // large for a 64-bit integer, so it is refused as not being a whole number. The names "a" and
    // "A" collide because lookup ignores case.
    const Case cases[] = {
        {"not json", "not a JSON object"},
        {R"({"format": 2, "bundles": []})", "\"format\" is 2"},
        {R"({"format": 4294967297, "bundles": []})", "\"format\" is 4294967297"},
        {R"({"format": -4294967295, "bundles": []})", "\"format\" is -4294967295"},
        {R"({"format": 18446744073709551617, "bundles": []})", "\"format\" must be a whole number"},
        {R"({"format": 1.0, "bundles": []})", "\"format\" must be a whole number"},
        {R"({"format": "1", "bundles": []})", "\"format\" must be a whole number"},
        {R"({"format": true, "bundles": []})", "\"format\" must be a whole number"},
        {R"({"format": 1})", "\"bundles\" must be an array"},
        {document(entry("a", "12345")), "32 hex digits"},
        {document(entry("a", HashA) + "," + entry("A", HashB)), "listed twice"},
        {document(entry("a", HashA, R"(["nothere"])")), "which is not listed"},
        {document(R"({"name": "a"})"), "needs a \"name\" and a \"hash\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        auto parsed = BundleManifest::Parse(c.json);
        ASSERT_FALSE(parsed);
        EXPECT_NE(parsed.Error().find(c.errorPart), std::string::npos) << parsed.Error();
    }
}

TEST_F(PublishTest, PublishesBundlesAndAManifestThatDescribesThem) {
    // The folders form a chain: Twinkle names shared, and shared names base. Each .dependencies
    // file lists only the direct dependency.
    fs::path catalogue = folder / "catalogue";
    WriteFile(catalogue / "Twinkle" / "Twinkle.mp4", std::string(100000, 'v'));
    WriteFile(catalogue / "Twinkle" / ".dependencies", "shared\n");
    WriteFile(catalogue / "shared" / ".dependencies", "base\n");
    WriteFile(catalogue / "shared" / "notes.txt", "notes");
    WriteFile(catalogue / "base" / "base.txt", "base");
    fs::path publish = folder / "publish";
    auto published = PublishBundles(catalogue, publish, "Desktop");
    ASSERT_TRUE(published) << published.Error();
    // Bundle files are named in lower case while the manifest keeps its own spelling, and capitals
    // sort first in byte order.
    EXPECT_EQ(FilesIn(publish), (std::vector<std::string>{"Desktop", "base", "shared", "twinkle"}));

    auto manifestBundle = Bundle::Open(publish / "Desktop");
    ASSERT_TRUE(manifestBundle) << manifestBundle.Error();
    auto manifest = BundleManifest::FromBundle(*manifestBundle.Value());
    ASSERT_TRUE(manifest) << manifest.Error();
    // The manifest bundle does not list itself.
    EXPECT_EQ(manifest->GetAllAssetBundles(), (std::vector<std::string>{"base", "shared", "twinkle"}));
    for (const std::string& name : manifest->GetAllAssetBundles())
        EXPECT_EQ(manifest->GetAssetBundleHash(name), Xxh3::HashFile(publish / name).Value()) << name;
    // Twinkle names only "shared" itself; "base" is reached through it, so the query answers with
    // indirect dependencies too.
    EXPECT_EQ(manifest->GetAllDependencies("Twinkle"), (std::vector<std::string>{"base", "shared"}));

    auto song = Bundle::Open(publish / "twinkle").Value();
    EXPECT_EQ(song->AllAssetNames(), std::vector<std::string>{"twinkle"});  // ".dependencies" is no entry
    EXPECT_TRUE(song->LoadVideoClip("twinkle"));

    // The same content publishes to the same bytes, so unchanged bundles keep their version.
    fs::path again = folder / "again";
    // Needs output that does not vary between runs, for instance through time stamps or the order
    // in which a folder is listed. Otherwise the hashes would change although the content had not.
    ASSERT_TRUE(PublishBundles(catalogue, again, "Desktop"));
    for (const std::string& name : manifest->GetAllAssetBundles())
        EXPECT_EQ(Xxh3::HashFile(again / name).Value(), manifest->GetAssetBundleHash(name)) << name;
}

// All names and dependencies must be checked before the first file is written, so that a refused
// set leaves nothing half published.
TEST_F(PublishTest, RefusesUnsafeNamesAndBadDependenciesBeforeWriting) {
    // Makes a bundle with a single text entry held in memory, so no source files are needed and
    // the folder listings below show only what PublishBundles wrote.
    auto bundle = [](std::string name, std::vector<std::string> dependencies = {}) {
        return BundleSource{std::move(name), {{"a.txt", {}, std::string("a")}}, std::move(dependencies)};
    };
    struct Case {
        std::vector<BundleSource> bundles;
        std::string manifestName;
        std::string errorPart;
    };
    const Case cases[] = {
        {{bundle("../x")}, "Desktop", "bundle name \"../x\" refused"},
        {{bundle("a")}, "../Desktop", "manifest name \"../Desktop\" refused"},
        {{bundle("a", {"b"})}, "Desktop", "which is not published"},
        {{bundle("a", {"b"}), bundle("b", {"a"})}, "Desktop", "cycle"},
        {{bundle("a"), bundle("A")}, "Desktop", "listed twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.errorPart);
        fs::path publish = folder / "publish";
        auto published = PublishBundles(c.bundles, publish, c.manifestName);
        ASSERT_FALSE(published);
        EXPECT_NE(published.Error().find(c.errorPart), std::string::npos) << published.Error();
        EXPECT_TRUE(FilesIn(publish).empty());
        // Looks one level up, where "../x" or "../Desktop" would land. The publish folder itself
        // may exist, but nothing may lie beside it.
        EXPECT_TRUE(FilesIn(folder).empty() || FilesIn(folder) == std::vector<std::string>{"publish"});
    }
}

// The steps build on each other: each one starts from the cache contents the previous one left, so
// their order matters.
TEST_F(PublishTest, BundleCacheKeepsOneVerifiedFilePerAddressAndHash) {
    BundleCache cache(folder / "cache");
    ASSERT_TRUE(cache.Prepare());
    // Only a key here: Store takes its bytes from a local file.
    const std::string address = "http://127.0.0.1:9000/Desktop/twinkle";
    std::string version1 = "version one", version2 = "version two";
    std::string hash1 = Xxh3::Hex(version1), hash2 = Xxh3::Hex(version2);

    WriteFile(folder / "download1", version1);
    ASSERT_TRUE(cache.Store(address, hash1, folder / "download1"));
    EXPECT_TRUE(cache.IsCached(address, hash1));
    // Address and hash must both match, so the right address with another version misses, and so
    // does the right version under another address.
    EXPECT_FALSE(cache.IsCached(address, hash2));
    EXPECT_FALSE(cache.IsCached("http://127.0.0.1:9000/Desktop/other", hash1));
    EXPECT_EQ(ReadFile(cache.PathOf(address, hash1).Value()), version1);

    // A file whose bytes are not the named version is refused; the cache stays as it was.
    WriteFile(folder / "wrong", "something else");
    auto refused = cache.Store(address, hash2, folder / "wrong");
    EXPECT_NE(refused.Error().find("not cached"), std::string::npos) << refused.Error();
    EXPECT_TRUE(cache.IsCached(address, hash1));
    // Exactly one file also shows that the refused one left no partial copy behind.
    EXPECT_EQ(FilesIn(cache.Folder()).size(), 1u);

    // A new version replaces the old one.
    WriteFile(folder / "download2", version2);
    ASSERT_TRUE(cache.Store(address, hash2, folder / "download2"));
    EXPECT_FALSE(cache.IsCached(address, hash1));
    EXPECT_TRUE(cache.IsCached(address, hash2));
    // The count stays at one because the older version of the same address is dropped when the new
    // one is stored.
    EXPECT_EQ(FilesIn(cache.Folder()).size(), 1u);

    // The hash takes part in choosing the path, so text that is not a hash must give an error, not
    // a path outside the cache folder.
    EXPECT_FALSE(cache.PathOf(address, "../../etc/passwd"));
    // This version went when the second was stored, so there is nothing to clear and the answer is
    // false.
    EXPECT_FALSE(cache.ClearCachedVersion(address, hash1));
    EXPECT_TRUE(cache.ClearCachedVersion(address, hash2));
    // The line above emptied the cache; without a new entry, Clear would have nothing to remove
    // and the last check would prove nothing.
    WriteFile(folder / "download3", version1);
    ASSERT_TRUE(cache.Store(address, hash1, folder / "download3"));
    ASSERT_TRUE(cache.Clear());
    EXPECT_TRUE(FilesIn(cache.Folder()).empty());
}
