#include "devserver/DevServer.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace {
void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

class DevServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        base = fs::temp_directory_path() /
               ("songs-devserver-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(base);
        root = base / "publish";
        WriteFile(root / "Desktop" / "twinkle", "bundle bytes");
        WriteFile(base / "outside" / "secret.txt", "secret");
        fs::create_symlink("../outside/secret.txt", root / "escape");
        fs::create_symlink(base / "outside", root / "escapedir");
        fs::create_symlink("Desktop/twinkle", root / "alias");
        WriteFile(root / "large", "");
        fs::resize_file(root / "large", 200u << 20);  // sparse: only its length matters here
        ASSERT_TRUE(server.RegisterFileRoutes(root));
        auto bound = server.Bind(0);
        ASSERT_TRUE(bound) << bound.Error();
        port = bound.Value();
        thread = std::thread([this] { server.Run(); });
        client = std::make_unique<httplib::Client>("127.0.0.1", port);
        client->set_connection_timeout(5);
        client->set_read_timeout(10);
    }
    void TearDown() override {
        client.reset();
        server.Stop();
        if (thread.joinable()) thread.join();
        fs::remove_all(base);
    }

    fs::path base;
    fs::path root;
    DevServer server;
    std::thread thread;
    int port = 0;
    std::unique_ptr<httplib::Client> client;
};
}  // namespace

TEST_F(DevServerTest, ServesFilesWithTheirLengthForGetAndHead) {
    auto get = client->Get("/Desktop/twinkle");
    ASSERT_TRUE(get);
    EXPECT_EQ(get->status, 200);
    EXPECT_EQ(get->body, "bundle bytes");
    EXPECT_EQ(get->get_header_value("Content-Length"), "12");

    auto head = client->Head("/large");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    EXPECT_EQ(head->get_header_value("Content-Length"), std::to_string(200u << 20));
    EXPECT_TRUE(head->body.empty());

    auto alias = client->Get("/alias");  // a link that stays inside is served
    ASSERT_TRUE(alias);
    EXPECT_EQ(alias->body, "bundle bytes");
}

TEST_F(DevServerTest, NeverServesAPathOutsideTheRoot) {
    const std::string absolute = (base / "outside" / "secret.txt").string();
    const std::vector<std::string> paths = {"/missing", "/Desktop", "/", "/../outside/secret.txt", "/Desktop/../../outside/secret.txt",
                                   "/%2e%2e/outside/secret.txt", "/%2E%2E%2Foutside%2Fsecret.txt",
                                   "/Desktop/%2e%2e/%2e%2e/outside/secret.txt", "/" + absolute, "/" + std::string("/") + absolute,
                                   "/escape", "/escapedir/secret.txt", "/Desktop/twinkle%00.txt", "/..%5coutside%5csecret.txt"};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        auto response = client->Get(path);
        ASSERT_TRUE(response);
        EXPECT_EQ(response->status, 404);
        EXPECT_EQ(response->body.find("secret"), std::string::npos);
    }
}

TEST(DevServerResolveTest, MapsRequestPathsInsideTheRootOnly) {
    fs::path root = fs::temp_directory_path() / "songs-devserver-resolve";
    fs::remove_all(root);
    WriteFile(root / "a" / "b.txt", "b");
    fs::path canonical = fs::canonical(root);
    EXPECT_EQ(DevServer::Resolve(canonical, "/a/b.txt").Value(), canonical / "a" / "b.txt");
    EXPECT_EQ(DevServer::Resolve(canonical, "//a/./b.txt").Value(), canonical / "a" / "b.txt");
    EXPECT_FALSE(DevServer::Resolve(canonical, "/a/../a/b.txt"));
    EXPECT_FALSE(DevServer::Resolve(canonical, std::string("/a/b.txt\0", 9)));
    fs::remove_all(root);
}
