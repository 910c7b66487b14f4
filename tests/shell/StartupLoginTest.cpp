// The start-up login of the application manager against a real server on 127.0.0.1 that answers
// each message type as the test says: version check, login, account, profiles, the boxes of every
// fault and the restart they end in, and the session renewal on a return from the background.
#include "app/AppManager.h"
#include "app/ConfigPlayerPrefs.h"
#include "app/SessionExpiry.h"
#include "bundles/AssetbundleManager.h"
#include "common/CommonExtension.h"
#include "common/GlobalStateData.h"
#include "engine/core/Engine.h"
#include "engine/core/FindObjects.h"
#include "engine/core/SceneManager.h"
#include "engine/platform/DesktopBridge.h"
#include "engine/platform/DeviceOverrides.h"
#include "launcher/UrlSchemeManager.h"
#include "masterdata/LocalizedTextManager.h"
#include "masterdata/MasterDataLoader.h"
#include "net/WebRequestManager.h"
#include "net/WebServerManager.h"
#include "scenes/SceneRegistry.h"
#include "ui/MessageBoxPopup.h"
#include "ui/SoundManager.h"

#include "ShellFixture.h"
#include "support/ProtocolServer.h"

#include <chrono>
#include <thread>

using namespace std::chrono_literals;

namespace {
using namespace ProtocolMessages;
using Reply = ProtocolServer::Reply;

// Each test gets its own server, with its own answers and record of posts. Tests that loop over
// cases share that server, and SetUp does not run again between cases, so the loops reset the
// engine themselves and count posts from where the case began.
class StartupLoginTest : public ShellFixture {
protected:
    // A limit in real time, because the transfers take real time however far the fixed step has
    // moved the engine's clock.
    static constexpr auto wallLimit = 10s;

    void SetUp() override {
        ShellFixture::SetUp();
        // Must follow the base SetUp, which saves the endpoints and then empties them; the base
        // TearDown puts the saved ones back.
        WebRequestManager::defaultUrls = server.Urls();
        LocalizedTextManager::SetLanguage(LocalizedTextManager::English);
        ClearBox();
    }
    void TearDown() override {
        ClearBox();
        LocalizedTextManager::SetLanguage(LocalizedTextManager::English);
        ShellFixture::TearDown();
    }

    // The message and handlers are static. A message left over from an earlier case would make
    // BoxShown true before the new start-up has done anything.
    static void ClearBox() {
        MessageBoxPopup::message.clear();
        MessageBoxPopup::onClickYes = MessageBoxPopup::onClickNo = nullptr;
    }

    // Frames with a fixed step while the transfers take real time.
    static bool RunUntil(const std::function<bool()>& predicate, std::chrono::milliseconds limit = wallLimit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        // The condition is tested before the deadline, so one that already holds returns true
        // without running a frame.
        while (!predicate()) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            Engine::RunFrame();
            // Each frame moves the engine on by a sixtieth of a second; the short sleep leaves the
            // transfers and the server some real time between frames.
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    // Loads the first scene; the new transport waits `delayTime` seconds for an answer.
    static void Start(double delayTime = 5) {
        RegisterScenes(StartOptions{});
        SceneManager::LoadScene("AppManagerScene", LoadSceneMode::Single);
        // The load alone does not guarantee a manager, so frames run until there is one; only then
        // is the transport's wait set on the instance that belongs to this start.
        ASSERT_TRUE(RunUntil([] { return AppManager::_instance != nullptr; }));
        WebRequestManager::instance->delayTime = delayTime;
    }
    // The null check matters around a restart, when the old manager may be gone and the new one
    // not yet there.
    static bool LoginFinished() { return AppManager::_instance && AppManager::_instance->loginFinish; }
    static bool BoxShown() { return !MessageBoxPopup::message.empty(); }

    // Confirms the box and waits until the new manager has finished its login.
    bool ConfirmRestartAndLogIn() {
        // Kept only to be compared with the new manager's address. It must not be dereferenced
        // after the confirmation, since the restart replaces that manager.
        AppManager* asking = AppManager::_instance;
        // Copied before ClearBox sets the handler to null. The box is cleared before the call so
        // that a message found afterwards comes from the new start.
        const Action confirm = MessageBoxPopup::onClickYes;
        ClearBox();
        // The fault is lifted before the restart, or the new start would run into the same answer
        // again.
        server.AnswerAllWell();
        if (!confirm) return false;
        confirm();
        return RunUntil([asking] { return AppManager::_instance && AppManager::_instance != asking && LoginFinished(); });
    }

    // Inactive objects are counted too, so a manager left behind but switched off would still show
    // up as a second one. The subscriber counts find leftovers that no longer have an object in
    // the scene.
    static void ExpectOneOfEachManager() {
        EXPECT_EQ(FindObjectsOfType<AppManager>(IncludeInactive::Yes).size(), 1u);
        EXPECT_EQ(FindObjectsOfType<WebRequestManager>(IncludeInactive::Yes).size(), 1u);
        EXPECT_EQ(FindObjectsOfType<SoundManager>(IncludeInactive::Yes).size(), 1u);
        EXPECT_EQ(FindObjectsOfType<AssetbundleManager>(IncludeInactive::Yes).size(), 1u);
        EXPECT_EQ(FindObjectsOfType<MasterDataLoader>(IncludeInactive::Yes).size(), 1u);
        EXPECT_EQ(FindObjectsOfType<UrlSchemeManager>(IncludeInactive::Yes).size(), 1u);
        // One subscriber that does nothing, and the live manager's version check.
        EXPECT_EQ(WebServerManager::Instance().versionCheckEnd.Count(), 2u);
        EXPECT_EQ(WebServerManager::Instance().loginEnd.Count(), 1u) << "no login handler left behind";
    }

    static std::string Localized(const char* key) { return CommonExtension::ToLocalizedText(key); }

    ProtocolServer server;
};
}  // namespace

TEST_F(StartupLoginTest, AGoodStartLogsInWithTheLauncherAccountAndPicksTheCurrentProfile) {
    // A launcher that is there and an expiry ten days ahead.
    DeviceOverrides::SetInstalledApplications({"com.fernco.tinyquest.launcher"});
    // Ten days are 864,000 seconds, at ten million ticks a second 8,640,000,000,000 ticks. The
    // message's parts are separated by question marks: the word Launcher, the account, the expiry.
    DesktopBridge::SetLaunchMessage("Launcher?acc-1?" + std::to_string(SessionExpiry::NowTicks() + 8'640'000'000'000));
    Start();
    ASSERT_TRUE(RunUntil(LoginFinished));
    EXPECT_FALSE(BoxShown()) << MessageBoxPopup::message;

    const auto posts = server.Posts();
    // The exact count and the order are both checked. The version check goes to /beta and its
    // answer names alpha, so the login already goes to /alpha; the token from the login's answer
    // then travels in the two requests after it.
    ASSERT_EQ(posts.size(), 4u);
    EXPECT_EQ(posts[0].msgType, VersionCheckReq);
    EXPECT_EQ(posts[0].path, "/beta");
    EXPECT_EQ(posts[1].msgType, LoginReq);
    EXPECT_EQ(posts[1].path, "/alpha") << "the phase the version check named";
    EXPECT_EQ(posts[1].body["accId"], "acc-1");
    EXPECT_EQ(posts[2].msgType, AccountReq);
    EXPECT_EQ(posts[2].body["session"], "tok-1");
    EXPECT_EQ(posts[3].msgType, ProfilesReq);
    EXPECT_EQ(posts[3].body["session"], "tok-1");

    EXPECT_EQ(WebRequestManager::instance->phase, "alpha");
    EXPECT_EQ(GlobalStateData::session, "tok-1");
    ASSERT_TRUE(GlobalStateData::currentProfile.has_value());
    EXPECT_EQ(GlobalStateData::currentProfile->profName, "Mina");
    // SetUp chose English, so French can only have been set during the start-up.
    EXPECT_EQ(LocalizedTextManager::Language(), LocalizedTextManager::French);
    ExpectOneOfEachManager();
}

TEST_F(StartupLoginTest, TheCurrentProfileIsTheOneNamedElseTheFirstElseNone) {
    struct Case {
        const char* profiles;
        std::optional<std::string> current;
    };
    // The account names Mina as current. The first list has two of that name, and the avatar, 0
    // and not 7, shows that the earlier one was taken. In the second list "mina" does not match,
    // as case counts, so the first entry, Jun, is used.
    const Case cases[] = {
        {R"([{"profName":"Jun"},{"profName":"Mina"},{"profName":"Mina","avatar":7}])", "Mina"},
        {R"([{"profName":"Jun"},{"profName":"mina"}])", "Jun"},
        {R"([])", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profiles);
        Engine::Reset();
        // A profile is set beforehand so that the empty list has something to clear; otherwise a
        // start-up that left the value alone would pass as well.
        GlobalStateData::currentProfile = Profile{};
        server.Answer(ProfilesReq, {200, std::string(R"({"msgType":1304,"errCode":0,"profiles":)") + c.profiles + "}"});
        Start();
        ASSERT_TRUE(RunUntil(LoginFinished));
        ASSERT_EQ(GlobalStateData::currentProfile.has_value(), c.current.has_value());
        if (c.current) {
            EXPECT_EQ(GlobalStateData::currentProfile->profName, *c.current);
            EXPECT_EQ(GlobalStateData::currentProfile->avatar, 0) << "the first of that name";
        }
    }
}

// Lets one request of the start-up fail at a time and expects a box with a single button, no
// finished login and no further request. Confirming the box must then lead to a complete login
// without any manager or handler left over.
TEST_F(StartupLoginTest, EveryFaultShowsItsBoxAndItsConfirmationRestartsIntoAGoodStart) {
    struct Case {
        const char* name;
        int failing;
        Reply reply;
        const char* box;
    };
    // The same reply serves all four requests although its body fits only the version check: the
    // answer comes after 3 seconds, the transport waits 0.3, so the body plays no part.
    const Reply timeOut{200, R"({"msgType":1102,"errCode":0,"phase":"alpha"})", 3s};
    // The box depends on how far the answer could be used. A time-out, an HTTP error, or an empty
    // or unreadable body gives DNS_FAILURE; readable JSON with errCode missing or not 0 gives
    // DNS_FAILURE_RECONNECT. The phase "moon" comes with errCode 0 but has no endpoint, which
    // again gives DNS_FAILURE. The bodies sent with HTTP 500 carry errCode 0, so the status alone
    // must cause the fault.
    const Case cases[] = {
        {"version check: time-out", VersionCheckReq, timeOut, "DNS_FAILURE"},
        {"version check: HTTP 500 with a JSON body", VersionCheckReq, {500, R"({"msgType":1102,"errCode":0,"phase":"alpha"})"}, "DNS_FAILURE"},
        {"version check: not JSON", VersionCheckReq, {200, "{\"msgType\":"}, "DNS_FAILURE"},
        {"version check: no errCode", VersionCheckReq, {200, R"({"msgType":1102,"phase":"alpha"})"}, "DNS_FAILURE_RECONNECT"},
        {"version check: empty body", VersionCheckReq, {200, ""}, "DNS_FAILURE"},
        {"version check: an unknown code", VersionCheckReq, {200, R"({"msgType":1102,"errCode":4242,"phase":"alpha"})"}, "DNS_FAILURE_RECONNECT"},
        {"version check: a phase without endpoint", VersionCheckReq, {200, R"({"msgType":1102,"errCode":0,"phase":"moon"})"}, "DNS_FAILURE"},
        {"login: time-out", LoginReq, timeOut, "DNS_FAILURE"},
        {"login: HTTP 500 with a JSON body", LoginReq, {500, R"({"msgType":1204,"errCode":0,"session":"x"})"}, "DNS_FAILURE"},
        {"login: not JSON", LoginReq, {200, "[1,"}, "DNS_FAILURE"},
        {"login: no errCode", LoginReq, {200, R"({"msgType":1204,"session":"x"})"}, "DNS_FAILURE_RECONNECT"},
        {"login: empty body", LoginReq, {200, ""}, "DNS_FAILURE"},
        {"login: 1002", LoginReq, {200, R"({"msgType":1204,"errCode":1002,"session":""})"}, "DNS_FAILURE_RECONNECT"},
        {"login: an unknown code", LoginReq, {200, R"({"msgType":1204,"errCode":77,"session":""})"}, "DNS_FAILURE_RECONNECT"},
        {"account: time-out", AccountReq, timeOut, "DNS_FAILURE"},
        {"account: HTTP 500", AccountReq, {500, R"({"msgType":1206,"errCode":0})"}, "DNS_FAILURE"},
        {"account: not JSON", AccountReq, {200, "account"}, "DNS_FAILURE"},
        {"account: no errCode", AccountReq, {200, R"({"msgType":1206,"account":{"currProf":"Mina"}})"}, "DNS_FAILURE_RECONNECT"},
        {"account: empty body", AccountReq, {200, ""}, "DNS_FAILURE"},
        {"account: ACCOUNT_NOT_FOUND", AccountReq, {200, R"({"msgType":1206,"errCode":1204})"}, "DNS_FAILURE_RECONNECT"},
        {"profiles: time-out", ProfilesReq, timeOut, "DNS_FAILURE"},
        {"profiles: HTTP 500", ProfilesReq, {500, R"({"msgType":1304,"errCode":0,"profiles":[]})"}, "DNS_FAILURE"},
        {"profiles: not JSON", ProfilesReq, {200, R"({"profiles":)"}, "DNS_FAILURE"},
        {"profiles: no errCode", ProfilesReq, {200, R"({"msgType":1304,"profiles":[{"profName":"Mina"}]})"}, "DNS_FAILURE_RECONNECT"},
        {"profiles: empty body", ProfilesReq, {200, ""}, "DNS_FAILURE"},
        {"profiles: an unknown code", ProfilesReq, {200, R"({"msgType":1304,"errCode":5000,"profiles":[]})"}, "DNS_FAILURE_RECONNECT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine::Reset();
        server.AnswerAllWell();
        // Must come after AnswerAllWell, which sets the good answers again; this replaces the one
        // for the failing request.
        server.Answer(c.failing, c.reply);
        // The server keeps its record across the cases, so only a growth beyond this number proves
        // that this case sent anything.
        const auto postsBefore = server.Posts().size();
        Start(c.reply.delay > 0ms ? 0.3 : 5);
        ASSERT_TRUE(RunUntil(BoxShown));
        // A few more frames give a start-up that wrongly carries on the chance to send its next
        // request or change the box.
        Engine::RunFrames(3);
        EXPECT_EQ(MessageBoxPopup::message, Localized(c.box));
        EXPECT_FALSE(MessageBoxPopup::isMultiButton);
        EXPECT_FALSE(LoginFinished());
        const auto posts = server.Posts();
        ASSERT_GT(posts.size(), postsBefore);
        EXPECT_EQ(posts.back().msgType, c.failing) << "the start-up goes no further";

        ASSERT_TRUE(ConfirmRestartAndLogIn());
        ExpectOneOfEachManager();
    }
}

// The errCode 1002 asks for an upgrade only in the version check's answer; in a login's answer the
// same number leads to the reconnect box.
TEST_F(StartupLoginTest, ARequiredUpgradeAsksForTheStoreAndSendsNoLogin) {
    struct Case {
        RuntimePlatform platform;
        std::vector<std::string> opened;
    };
    // The desktop has no store page to open, so its list is empty, yet it shows the same box and
    // stops at the same point.
    for (const Case& c : {Case{RuntimePlatform::Android, {GlobalStateData::google_play_uri}},
                          Case{RuntimePlatform::IPhonePlayer, {GlobalStateData::app_store_uri}},
                          Case{RuntimePlatform::LinuxPlayer, {}}}) {
        SCOPED_TRACE(static_cast<int>(c.platform));
        Engine::Reset();
        // The previous case confirmed its box without clearing it, and its message would end the
        // wait below at once.
        ClearBox();
        DeviceOverrides::Reset();
        DeviceOverrides::SetPlatform(c.platform);
        server.Answer(VersionCheckReq, {200, R"({"msgType":1102,"errCode":1002,"phase":"alpha"})"});
        const int loginsBefore = server.Count(LoginReq);
        Start();
        ASSERT_TRUE(RunUntil(BoxShown));
        // These frames are the time in which a login sent in spite of the box could reach the
        // server and raise the count.
        Engine::RunFrames(10);
        EXPECT_EQ(MessageBoxPopup::message, Localized("NEW_VERSION"));
        // A restart would put another manager in its place, so the same address after the
        // confirmation shows that none took place.
        AppManager* manager = AppManager::_instance;
        ASSERT_TRUE(MessageBoxPopup::onClickYes);
        MessageBoxPopup::onClickYes();
        Engine::RunFrames(3);
        EXPECT_EQ(DeviceOverrides::OpenedAddresses(), c.opened);
        EXPECT_EQ(AppManager::_instance, manager) << "the store page, no restart";
        EXPECT_EQ(server.Count(LoginReq), loginsBefore);
        EXPECT_FALSE(LoginFinished());
    }
}

TEST_F(StartupLoginTest, TheLoginIdentifierWithoutALauncherMessage) {
    // The account the launcher handed before (a restart after a return from the background, any
    // later start), else the stored device identifier, else the device's own, which is then
    // stored; the same on the desktop as on a phone. A stored account that is not UTF-8 text
    // could never be sent and is passed over.
    struct Case {
        RuntimePlatform platform;
        const char* storedAccount;
        const char* storedDevice;
        const char* expected;
    };
    // The last case's account holds the byte FF, which never occurs in UTF-8 text, so the stored
    // device identifier dev-1 is sent instead.
    for (const Case& c : {Case{RuntimePlatform::Android, "acc-9", "dev-1", "acc-9"},
                          Case{RuntimePlatform::Android, "", "dev-1", "dev-1"},
                          Case{RuntimePlatform::Android, "", "", "machine-7"},
                          Case{RuntimePlatform::LinuxPlayer, "acc-9", "dev-1", "acc-9"},
                          Case{RuntimePlatform::LinuxPlayer, "", "", "machine-7"},
                          Case{RuntimePlatform::LinuxPlayer, "acc\xFF", "dev-1", "dev-1"}}) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.platform)) + " " + c.expected);
        Engine::Reset();
        // Every case writes all three settings, empty ones included, because the engine's reset is
        // not relied on to clear them. Without the empty phase, "alpha" from an Android case could
        // still be there when a Linux case expects nothing.
        ConfigPlayerPrefs::setString(CONFIGIDX::LOGIN_ACCID, c.storedAccount);
        ConfigPlayerPrefs::setString(CONFIGIDX::DEVICE_UNIQUE_IDENTIFIER, c.storedDevice);
        ConfigPlayerPrefs::setString(CONFIGIDX::SERVER_PHASE, "");
        DeviceOverrides::SetPlatform(c.platform);
        DeviceOverrides::SetUniqueIdentifier("machine-7");
        const auto before = server.Posts().size();
        Start();
        ASSERT_TRUE(RunUntil(LoginFinished));
        const auto posts = server.Posts();
        // The version check is the post at index before and the login the one after it, so at
        // least two new posts are needed before the next line may index them.
        ASSERT_GT(posts.size(), before + 1);
        EXPECT_EQ(posts[before + 1].body["accId"], c.expected);
        // The device's own identifier is written only where none was stored: with both settings
        // empty, machine-7 is sent and kept, while dev-1 stays as it is even when the account is
        // the one sent.
        EXPECT_EQ(ConfigPlayerPrefs::getString(CONFIGIDX::DEVICE_UNIQUE_IDENTIFIER),
                  std::string(c.storedDevice).empty() ? "machine-7" : c.storedDevice);
        EXPECT_EQ(ConfigPlayerPrefs::getString(CONFIGIDX::SERVER_PHASE),
                  c.platform == RuntimePlatform::Android ? "alpha" : "") << "a phone keeps the phase";
    }
}

TEST_F(StartupLoginTest, TheLauncherAccountOutlivesARestartWithoutAMessage) {
    // The launcher hands an account; a return from the background with no message, then a restart
    // (a box's confirmation, a way out to the launcher): the launcher's account again.
    DesktopBridge::SetLaunchMessage("Launcher?acc-1");
    Start();
    ASSERT_TRUE(RunUntil(LoginFinished));
    AppManager* first = AppManager::_instance;
    // Paused and then resumed stands for a trip to the background and back. No new launcher
    // message is set in between, so the renewal has to find the account by itself.
    Engine::ApplicationPause().Raise(true);
    Engine::ApplicationPause().Raise(false);
    // The renewal's login must have arrived before the restart, so that the three logins compared
    // at the end come from three separate causes.
    ASSERT_TRUE(RunUntil([this] { return server.Count(LoginReq) == 2; }));
    first->ReStartApplication();
    ASSERT_TRUE(RunUntil([first] { return AppManager::_instance && AppManager::_instance != first && LoginFinished(); }));
    std::vector<std::string> accounts;
    // Only logins are gathered; the version checks, account and profile requests between them
    // carry no account to compare.
    for (const auto& post : server.Posts())
        if (post.msgType == LoginReq) accounts.push_back(post.body["accId"]);
    EXPECT_EQ(accounts, (std::vector<std::string>{"acc-1", "acc-1", "acc-1"})) << "start, renewal, restart";
}

TEST_F(StartupLoginTest, AnEmptyLauncherMessageAfterTheStartRenewsTheSession) {
    DesktopBridge::SetLaunchMessage("Launcher?acc-1");
    Start();
    ASSERT_TRUE(RunUntil(LoginFinished));
    AppManager* manager = AppManager::_instance;

    struct Case {
        Reply login;
        const char* session;
    };
    // The order matters, as the engine is not reset between the two. The first renewal succeeds
    // and replaces the token with tok-2; the second is refused with 1003, and its tok-3 must be
    // ignored, so tok-2 stays and no box appears.
    const Case cases[] = {
        {{200, R"({"msgType":1204,"errCode":0,"session":"tok-2"})"}, "tok-2"},
        {{200, R"({"msgType":1204,"errCode":1003,"session":"tok-3"})"}, "tok-2"},
    };
    for (const Case& c : cases) {
        server.Answer(LoginReq, c.login);
        const int loginsBefore = server.Count(LoginReq);
        Engine::ApplicationPause().Raise(true);
        Engine::ApplicationPause().Raise(false);
        ASSERT_TRUE(RunUntil([&] { return server.Count(LoginReq) == loginsBefore + 1; }));
        // The server counts a login when it arrives, which is before the manager has dealt with
        // the answer. The subscriber count back at 1, its value at rest, shows that the renewal's
        // own handler is gone and the session can be read.
        ASSERT_TRUE(RunUntil([] { return WebServerManager::Instance().loginEnd.Count() == 1; }));
        EXPECT_EQ(GlobalStateData::session, c.session);
        // The login is still the last post, so the renewal has not asked for the account or the
        // profiles again.
        EXPECT_EQ(server.Posts().back().body["accId"], "acc-1");
        EXPECT_EQ(AppManager::_instance, manager) << "no restart";
        EXPECT_FALSE(BoxShown());
    }
}

TEST_F(StartupLoginTest, ARestartWithALoginInFlightLeavesNoHandlerOfTheOldManager) {
    // The answer is held back for 400 ms, so that the restart falls between the login's arrival at
    // the server and its answer.
    server.Answer(LoginReq, {200, R"({"msgType":1204,"errCode":0,"session":"tok-1"})", 400ms});
    Start();
    ASSERT_TRUE(RunUntil([this] { return server.Count(LoginReq) == 1; }));
    AppManager::_instance->ReStartApplication();
    // Gives the new manager's login a prompt answer; the one already under way belongs to the old
    // manager.
    server.AnswerAllWell();
    ASSERT_TRUE(RunUntil(LoginFinished));
    Engine::RunFrames(5);
    // A handler of the old manager still subscribed would make the loginEnd count 2 instead of 1.
    ExpectOneOfEachManager();
    EXPECT_FALSE(BoxShown());
}
