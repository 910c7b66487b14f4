// The real binary under automation against the real development server: a good start, a required
// upgrade, a session that has expired, and a server that is down.
#include "DevServerProcess.h"
#include "SongsProcess.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {
// Used twice in the expired-session test: as the application installed on the device and as the
// one expected to be launched.
constexpr const char* launcher = "com.fernco.tinyquest.launcher";
// Every wait is bounded by the wall clock, so a fault fails the test instead of hanging it.
const std::string waitLogin =
    R"({"cmd":"waitState","kind":"AppManager","member":"loginFinish","value":true,"seconds":30})";
const std::string confirmBox = R"({"cmd":"click","path":"MessagePopup/Panel/OneButtonGroup/YesButton"})";

// Waits up to 30 seconds for the message text to equal `text`. Building the command through the
// JSON library escapes the line break in the two-line messages, so the command itself stays on one
// line.
std::string WaitBox(const std::string& text) {
    return nlohmann::json{{"cmd", "waitState"}, {"path", "MessagePopup/Panel/MessageText"}, {"kind", "Text"},
                          {"member", "text"},   {"value", text},                          {"seconds", 30}}
        .dump();
}

// Like AppArgs, but with a launch message of the test's choosing. The address is read at the time
// of the call, so call this while the server is still running.
std::vector<std::string> Args(const SongsProcess& process, const DevServerProcess& server, const std::string& message) {
    return {"--automation", "--headless", "--data-dir", process.DataDir().string(), "--resources",
            server.Resources().string(), "--server", server.Address(), "--launch-message", message};
}

// Walks depth first and adds to `kinds`: an object's components come before those of its children,
// and components of one kind keep that order in their list.
void Collect(const nlohmann::json& objects, std::map<std::string, std::vector<nlohmann::json>>& kinds) {
    for (const auto& object : objects) {
        for (const auto& component : object["components"]) kinds[component["kind"].get<std::string>()].push_back(component);
        if (object.contains("children")) Collect(object["children"], kinds);
    }
}

// The state of every component in a tree answer, by kind.
std::map<std::string, std::vector<nlohmann::json>> Components(const nlohmann::json& tree) {
    std::map<std::string, std::vector<nlohmann::json>> kinds;
    for (const auto& scene : tree["scenes"]) Collect(scene["objects"], kinds);
    return kinds;
}

// A missing kind counts as 0 instead of making at() throw, so it is reported by name like a
// duplicate. After a restart this also shows that no second set of managers was left behind.
void ExpectOneOfEachManager(const std::map<std::string, std::vector<nlohmann::json>>& kinds) {
    for (const char* kind : {"AppManager", "WebRequestManager", "SoundManager", "AssetbundleManager", "MasterDataLoader",
                             "UrlSchemeManager", "AssetBundleManagerInitializer"})
        EXPECT_EQ(kinds.count(kind) ? kinds.at(kind).size() : 0u, 1u) << kind;
}

// The server is a local of each test and keeps its files below this process's data folder; it is
// stopped before the fixture's `process` is destroyed.
class FamilyServerStartTest : public ::testing::Test {
protected:
    SongsProcess process;
};
}  // namespace

TEST_F(FamilyServerStartTest, AGoodStartRunsThroughLoginProfilesBundlesAndMasterData) {
    DevServerProcess server(process.DataDir() / "server");
    ASSERT_TRUE(server.IsRunning()) << server.StartError();
    // Has to precede the run, so that the login already finds language 14 in the account.
    server.Query("UPDATE account SET sys_lang = 14 WHERE acc_id = 'demo'");  // French
    const auto result = process.Run(
        Args(process, server, "Launcher?demo"),
        {waitLogin, R"({"cmd":"waitState","kind":"MasterDataLoader","member":"IsLoaded","value":true,"seconds":30})",
         R"({"cmd":"waitState","kind":"AssetBundleManagerInitializer","member":"IsInitialized","value":true,"seconds":30})",
         R"({"cmd":"tree"})", R"({"cmd":"quit"})"});
    ExpectAllOk(result, 5);
    // The checks below index into the answers, so a failed run ends here. Answers follow the order
    // of the commands: the tree is the fourth command, hence answers[3].
    if (HasFailure()) return;

    const auto kinds = Components(result.answers[3]);
    ExpectOneOfEachManager(kinds);
    EXPECT_EQ(kinds.at("AppManager")[0]["loginFinish"], true);
    EXPECT_EQ(kinds.at("AppManager")[0]["language"], 14) << "the interface follows the account";
    EXPECT_EQ(kinds.at("MasterDataLoader")[0]["IsLoaded"], true);
    EXPECT_EQ(kinds.at("AssetBundleManagerInitializer")[0]["IsInitialized"], true);
    EXPECT_EQ(kinds.at("WebRequestManager")[0]["phase"], "dev");
    // No message box may be left in the tree after a good start.
    EXPECT_EQ(kinds.count("MessageBoxPopup"), 0u);
    // The intro runs the shipped intro clip (six seconds) on its video player.
    ASSERT_EQ(kinds.count("VideoPlayer"), 1u);
    const auto& intro = kinds.at("VideoPlayer")[0];
    // value() yields an empty string if the key is absent, so a player without a clip fails the
    // comparison.
    EXPECT_EQ(intro.value("clip", ""), "IntroVideo");
    EXPECT_EQ(intro["isPrepared"], true);
    EXPECT_NEAR(intro["length"].get<double>(), 6.0, 0.1);
}

TEST_F(FamilyServerStartTest, ARequiredUpgradeShowsTheNewVersionBoxAndSendsNoLogin) {
    DevServerProcess server(process.DataDir() / "server", {"--upgrade-required"});
    ASSERT_TRUE(server.IsRunning()) << server.StartError();
    // The account name is one of this test's own, so the count at the end concerns this run's
    // login alone.
    const auto result = process.Run(Args(process, server, "Launcher?e2e-upgrade"),
                                    {WaitBox("A new version is available.\nPlease update the app."),
                                     R"({"cmd":"waitState","kind":"AppManager","member":"loginFinish","value":true,"seconds":1})",
                                     R"({"cmd":"tree"})", R"({"cmd":"quit"})"});
    // The second command is meant to fail, so only the number of answers is required here and each
    // result is checked by itself. Its wait lasts one second, since it is expected to run out.
    ASSERT_EQ(result.answers.size(), 4u) << result.standardError;
    EXPECT_EQ(result.answers[0]["ok"], true) << result.answers[0].dump();
    EXPECT_EQ(result.answers[1]["ok"], false) << "the login never finishes";
    EXPECT_EQ(Components(result.answers[2]).at("WebRequestManager")[0]["phase"], "beta") << "no phase taken";
    // Query returns an empty string on failure, so "0" also proves that the statement ran against
    // the accounts table.
    EXPECT_EQ(server.Query("SELECT count(*) FROM account WHERE acc_id = 'e2e-upgrade'"), "0")
        << "a login would have made the account";
}

TEST_F(FamilyServerStartTest, AnExpiredSessionHandsLoginToTheLauncherAndRestarts) {
    DevServerProcess server(process.DataDir() / "server");
    ASSERT_TRUE(server.IsRunning()) << server.StartError();
    // 1 January 2000, in ticks since the year 1.
    const auto result = process.Run(Args(process, server, "Launcher?demo?630822816000000000"),
                                    {nlohmann::json{{"cmd", "device"}, {"installed", {launcher}}}.dump(),
                                     WaitBox("Your login has expired.\nPlease log in again in the launcher."),
                                     confirmBox,
                                     R"({"cmd":"waitScene","name":"AppManagerScene","limit":30})",
                                     R"({"cmd":"waitScene","name":"IntroScene","limit":120})",
                                     R"({"cmd":"device"})", R"({"cmd":"tree"})", R"({"cmd":"quit"})"});
    ExpectAllOk(result, 8);
    if (HasFailure()) return;
    // Comparing the whole array means that a second launch, or another argument, fails the test.
    EXPECT_EQ(result.answers[5]["launchedApplications"],
              (nlohmann::json::array({{{"identification", launcher}, {"argument", "Songs?Login"}}})));
    const auto kinds = Components(result.answers[6]);
    ExpectOneOfEachManager(kinds);
    // The login was handed over, so it must still be unfinished after the restart.
    EXPECT_EQ(kinds.at("AppManager")[0]["loginFinish"], false);
}

TEST_F(FamilyServerStartTest, AServerThatIsDownShowsTheBoxAndItsConfirmationRestarts) {
    DevServerProcess server(process.DataDir() / "server");
    ASSERT_TRUE(server.IsRunning()) << server.StartError();
    // Taken before Stop(), which resets the port to 0; the application is thus given the address
    // the server really had.
    const auto args = Args(process, server, "Launcher?demo");
    server.Stop();
    const std::string unreachable = WaitBox("We could not reach the server.\nPlease check the network and try again.");
    // Both the start-up's and the server call's box are loaded, one over the other: the back key
    // answers the top one.
    const auto result = process.Run(args, {unreachable, R"({"cmd":"key","key":"Escape"})",
                                           R"({"cmd":"waitScene","name":"AppManagerScene","limit":30})",
                                           R"({"cmd":"waitScene","name":"IntroScene","limit":120})", unreachable,
                                           R"({"cmd":"tree"})", R"({"cmd":"quit"})"});
    ExpectAllOk(result, 7);
    if (HasFailure()) return;
    const auto kinds = Components(result.answers[5]);
    // Even with a failed start behind it, the restarted application must hold a single set of
    // managers.
    ExpectOneOfEachManager(kinds);
    EXPECT_EQ(kinds.at("AppManager")[0]["loginFinish"], false);
}
