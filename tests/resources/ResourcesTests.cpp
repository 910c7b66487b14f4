/*
 * Checks how the static Resources loader turns a path into a bundle name and an asset name, and
 * where it then looks. Each test gets its own temporary folder of real files as the built-in
 * resources, plus an in-memory set of bundles with a switch that puts them in use. With the switch
 * off, the folder answers; with it on, a loaded bundle answers for its paths and the folder serves
 * paths whose bundle is not loaded. Some tests use ResourceFolder directly for path refusal and
 * broken atlas tables. Folder and bundles are global settings of Resources, so they are installed
 * before each test, and the bundle pointer is taken back after it.
 */
#include "bundles/Resources.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace {

namespace fs = std::filesystem;

// A bundle in memory, serving text assets and clips by exact name.
class FakeBundle : public AssetContainer {
public:
    // Keys match exactly, with no change of case, so a test must store the very name that
    // Resources asks for: lower case for Load, the unchanged path for LoadAsync.
    std::map<std::string, std::string> texts;
    Result<TextAsset> LoadTextAsset(std::string_view name) const override {
        auto found = texts.find(std::string(name));
        if (found == texts.end()) return Fail("no asset " + std::string(name));
        return TextAsset{found->first, found->second};
    }
    Result<Sprite> LoadSprite(std::string_view) const override { return Fail("no sprites"); }
    Result<SpriteAtlas> LoadSpriteAtlas(std::string_view) const override { return Fail("no atlases"); }
    Result<VideoClip> LoadVideoClip(std::string_view) const override { return Fail("no clips"); }
    // The argument is ignored and every key is listed, so the size of a LoadAll result equals the
    // number of texts stored here.
    std::vector<std::string> AssetNames(std::string_view) const override {
        std::vector<std::string> names;
        for (const auto& [name, text] : texts) names.push_back(name);
        return names;
    }
};

// GetAssetBundle hands out a pointer into the map, or null for a bundle that is not loaded; null
// is what sends Load on to the built-in folder.
class FakeBundles : public ResourceBundles {
public:
    bool use = false;
    std::map<std::string, FakeBundle> loaded;
    bool UseAssetbundle() const override { return use; }
    const AssetContainer* GetAssetBundle(const std::string& name) const override {
        auto found = loaded.find(name);
        return found == loaded.end() ? nullptr : &found->second;
    }
};

class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Test name and process id together keep tests that run at the same time in separate
        // folders.
        root = fs::temp_directory_path() /
               ("resources_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                std::to_string(::getpid()));
        fs::remove_all(root);
        Write("Table/UI_LOCAL_MSG.txt", "built-in table");
        Write("MasterData/master_data_beta.bytes", "built-in database");
        // The length of 1234 bytes is what the clip's size is compared with later.
        Write("songa/songa.mp4", std::string(1234, 'v'));
        Write("thumbnailatlas/thumbnailatlas.png", "png bytes");
        Write("thumbnailatlas/thumbnailatlas.json",
              R"({"image": "thumbnailatlas.png", "width": 64, "height": 32,
                  "sprites": [{"name": "songa", "x": 0, "y": 0, "width": 32, "height": 32},
                              {"name": "songb", "x": 32, "y": 0, "width": 32, "height": 32}]})");
        Resources::SetBuiltInFolder(root);
        // Resources gets the address of a member of this fixture, so TearDown has to clear it
        // before the fixture is destroyed.
        Resources::SetBundles(&bundles);
    }
    void TearDown() override {
        Resources::SetBundles(nullptr);
        fs::remove_all(root);
    }
    // Creates missing parent folders and replaces an existing file. The path is not checked, so
    // "../outside.txt" lands beside the root. The temporary stream closes at the end of its
    // statement, so the bytes are on file when the next line reads them.
    void Write(const std::string& relative, const std::string& bytes) {
        fs::create_directories((root / relative).parent_path());
        std::ofstream(root / relative, std::ios::binary) << bytes;
    }

    fs::path root;
    FakeBundles bundles;
};

TEST_F(ResourcesTest, PathNamesBundleAndAsset) {
    EXPECT_EQ(Resources::GetBundleName("MasterData/master_data_beta"), "masterdata");
    EXPECT_EQ(Resources::GetAssetName("MasterData/master_data_beta"), "master_data_beta");
    // Only the first and the last part count, both in lower case; "middle" appears in neither
    // name.
    EXPECT_EQ(Resources::GetAssetName("A/middle/Last"), "last");
    EXPECT_EQ(Resources::GetBundleName("Table"), "table");
    EXPECT_EQ(Resources::GetAssetName("Table"), "");
}

TEST_F(ResourcesTest, BuiltInFolderFindsAnyExtensionAndTypes) {
    auto table = Resources::Load<TextAsset>("Table/UI_LOCAL_MSG");
    ASSERT_TRUE(table);
    EXPECT_EQ(table->bytes, "built-in table");
    EXPECT_EQ(table->name, "UI_LOCAL_MSG");
    EXPECT_FALSE(Resources::Load<TextAsset>("table/ui_local_msg")) << "built-in paths match exactly";

    auto clip = Resources::Load<VideoClip>("songa/songa");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->filePath, root / "songa/songa.mp4");
    EXPECT_EQ(clip->offset, 0u);
    EXPECT_EQ(clip->size, 1234u);
    EXPECT_FALSE(Resources::Load<TextAsset>("songa/songa")) << "a video is not a text asset";

    auto atlas = Resources::Load<SpriteAtlas>("thumbnailatlas/thumbnailatlas");
    ASSERT_TRUE(atlas);
    const Sprite* songb = atlas->GetSprite("songb");
    ASSERT_NE(songb, nullptr);
    EXPECT_EQ(songb->rect, (SpriteRect{32, 0, 32, 32}));
    EXPECT_EQ(songb->imagePath, root / "thumbnailatlas/thumbnailatlas.png");
    EXPECT_EQ(atlas->GetSprite("songc"), nullptr);

    EXPECT_EQ(Resources::LoadAll<TextAsset>("MasterData").size(), 1u);
}

TEST_F(ResourcesTest, PathsThatCouldLeaveTheFolderAreRefused) {
    // A real file one level up means that "../outside" fails because the path is refused, not
    // because nothing is there. It lies beyond the root, so TearDown would not delete it and the
    // test does so itself.
    Write("../outside.txt", "secret");
    ResourceFolder folder(root);
    for (std::string_view path : {"../outside", "/etc/passwd", "Table/../../outside", "Table//UI_LOCAL_MSG", "Table\\UI_LOCAL_MSG",
                                  "./Table/UI_LOCAL_MSG", ""}) {
        auto found = folder.Find(path);
        EXPECT_FALSE(found) << path;
    }
    // The length is given because a plain C string would end at the zero byte. The name has 18
    // characters, and with the zero and the "x" that makes 20; cut at the zero it would name an
    // existing table.
    std::string withNul("Table/UI_LOCAL_MSG\0x", 20);
    EXPECT_FALSE(folder.Find(withNul));
    fs::remove(root.parent_path() / "outside.txt");
}

TEST_F(ResourcesTest, BrokenAtlasTablesAreErrors) {
    // Each cause is a part of the expected error text. In the second row x 5 plus width 6 gives
    // 11, past the width of 10.
    const std::pair<const char*, const char*> cases[] = {
        {"not json", "not a JSON object"},
        {R"({"width": 10, "height": 10, "sprites": [{"name": "a", "x": 5, "y": 0, "width": 6, "height": 1}]})", "leaves"},
        {R"({"width": 10, "height": 10, "sprites": [{"name": "a", "x": 0, "y": 0, "width": 1, "height": 1},
             {"name": "a", "x": 1, "y": 0, "width": 1, "height": 1}]})", "used twice"},
        {R"({"width": 10, "height": 10, "sprites": [{"x": 0}]})", "name"},
        {R"({"image": "../x.png", "width": 10, "height": 10, "sprites": []})", "plain file name"},
    };
    ResourceFolder folder(root);
    for (auto [json, cause] : cases) {
        Write("atlas/atlas.json", json);
        Write("atlas/atlas.png", "png");
        auto atlas = folder.LoadSpriteAtlas("atlas/atlas");
        ASSERT_FALSE(atlas) << json;
        EXPECT_NE(atlas.Error().find(cause), std::string::npos) << atlas.Error();
    }
}

TEST_F(ResourcesTest, LoadedBundleServesItsPathsAndNothingFallsBack) {
    bundles.loaded["masterdata"].texts["master_data_beta"] = "from the bundle";
    bundles.loaded["table"];  // loaded, but without the table

    // Bundles not in use: the built-in resources serve even where a bundle is loaded.
    EXPECT_EQ(Resources::Load<TextAsset>("MasterData/master_data_beta")->bytes, "built-in database");

    bundles.use = true;
    EXPECT_EQ(Resources::Load<TextAsset>("MasterData/master_data_beta")->bytes, "from the bundle");
    // The bundle "table" is loaded but empty, so the lookup ends there although the folder holds
    // the file.
    EXPECT_FALSE(Resources::Load<TextAsset>("Table/UI_LOCAL_MSG")) << "no second try in the built-in resources";
    EXPECT_FALSE(Resources::Load<TextAsset>("masterdata")) << "a path without / asks for an empty asset name";
    EXPECT_TRUE(Resources::Load<VideoClip>("songa/songa")) << "a bundle that is not loaded leaves the built-in resources";
    // Only the bundle part of the path matters to LoadAll. The count of 1 holds because the second
    // text is added to the bundle further down.
    EXPECT_EQ(Resources::LoadAll<TextAsset>("MasterData/anything").size(), 1u);

    // Asynchronous loads ask the bundle for the whole path; GetObject answers only for bundle requests.
    bundles.loaded["masterdata"].texts["MasterData/master_data_beta"] = "whole path";
    auto fromBundle = Resources::LoadAsync<TextAsset>("MasterData/master_data_beta");
    ASSERT_TRUE(Resources::GetObject(fromBundle));
    EXPECT_EQ(Resources::GetObject(fromBundle)->bytes, "whole path");
    auto builtIn = Resources::LoadAsync<VideoClip>("songa/songa");
    EXPECT_TRUE(builtIn.asset.has_value());
    EXPECT_FALSE(Resources::GetObject(builtIn)) << "a built-in request gives none while bundles are in use";
    // The same request now yields its asset: GetObject looks at the switch when it is called, not
    // when the load began.
    bundles.use = false;
    EXPECT_TRUE(Resources::GetObject(builtIn));
}

}  // namespace
