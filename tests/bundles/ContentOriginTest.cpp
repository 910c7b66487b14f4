// The bundle and master-data addresses moved to another server (the demo's, on a port of its own).
#include "bundles/AssetbundleSettings.h"
#include "bundles/Resources.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

TEST(ContentOriginTest, ReplacesSchemeHostAndPortAndKeepsThePath) {
    struct Case {
        const char* uri;
        const char* origin;
        const char* expected;
    };
    for (const Case& c : {
             Case{"http://127.0.0.1:9000/bundles/Linux", "http://127.0.0.1:40123", "http://127.0.0.1:40123/bundles/Linux"},
             Case{"https://cdn.example.com/masterdata", "http://127.0.0.1:1/", "http://127.0.0.1:1/masterdata"},
             Case{"http://127.0.0.1:9000", "http://h:2", "http://h:2"},
             Case{"http://a:1?x=/y", "http://b:2", "http://b:2?x=/y"},
             Case{"file:///media/card/bundles", "http://h:2", "file:///media/card/bundles"},
             Case{"http://a:1/p", "", "http://a:1/p"},
         })
        EXPECT_EQ(AssetbundleSettings::WithOrigin(c.uri, c.origin), c.expected) << c.uri << " on " << c.origin;
}

TEST(ContentOriginTest, TheBuiltInSettingsAreMovedWhenAnOriginIsSet) {
    TempFolder folder;
    std::ofstream(folder / "AssetbundleSettings.json")
        << R"({"settingsInfos":[{"TargetPlatform":13,"DownloadUri":"http://127.0.0.1:9000/bundles/Linux","ManifestName":"Linux"}],)"
        << R"("masterDataDownloadUri":"http://127.0.0.1:9000/masterdata"})";
    Resources::SetBuiltInFolder(folder.path);
    // The origin is static and is applied while the settings load, so it is set before the first
    // load and emptied before the second. Both loads read the same file, and the settings loaded
    // first keep their moved addresses.
    AssetbundleSettings::SetContentOrigin("http://127.0.0.1:40123");
    const auto moved = AssetbundleSettings::LoadBuiltIn();
    AssetbundleSettings::SetContentOrigin("");
    const auto asBuilt = AssetbundleSettings::LoadBuiltIn();
    ASSERT_TRUE(moved && asBuilt);
    EXPECT_EQ(moved->settingsInfos.at(0).DownloadUri, "http://127.0.0.1:40123/bundles/Linux");
    EXPECT_EQ(moved->MasterDataDownloadUri(), "http://127.0.0.1:40123/masterdata");
    EXPECT_EQ(asBuilt->MasterDataDownloadUri(), "http://127.0.0.1:9000/masterdata");
}
