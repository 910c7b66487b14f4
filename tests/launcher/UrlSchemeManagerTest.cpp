#include "LinkFixture.h"

#include "engine/core/SceneObject.h"
#include "engine/platform/AndroidBridge.h"
#include "engine/platform/Device.h"
#include "engine/platform/InstanceChannel.h"
#include "launcher/UrlScheme.h"
#include "launcher/UrlSchemeManager.h"
#include "masterdata/MasterData.h"
#include "masterdata/MasterFixture.h"
#include "masterdata/MasterTableAppIdentification.h"

#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace {
using Texts = std::vector<std::string>;

// The Java side as the link sees it: answers per method, every call recorded.
class FakeBridge : public AndroidBridge {
public:
    std::vector<std::string> GetExternalFilesDirs() override { return {}; }
    bool IsExternalStorageRemovable(const std::string&) override { return false; }
    bool IsExternalStorageEmulated(const std::string&) override { return false; }
    // Records the call before answering, so an unknown method shows up in the list too. Arguments
    // are joined by a comma without a space, and truth values travel as the texts "true" and
    // "false".
    Result<std::string> CallStatic(std::string_view className, std::string_view method,
                                   std::span<const std::string> args) override {
        std::string call = std::string(className) + "." + std::string(method) + "(";
        for (std::size_t i = 0; i < args.size(); ++i) call += (i ? "," : "") + args[i];
        calls.push_back(call + ")");
        if (method == "GetLauncherMessage") return message;
        if (method == "IsInstalled") return std::string(installed ? "true" : "false");
        if (method == "OpenLauncher") return std::string(opens ? "true" : "false");
        return Fail("no such method");
    }
    std::string message;
    bool installed = false;
    // Whether the plugin reports a successful start; separate from `installed`, so an installed
    // application can still fail to open.
    bool opens = true;
    Texts calls;
};

const std::string plugin = "com.fernco.urlschemeplugin.UrlSchemePluginActivity";

class UrlSchemeManagerTest : public LinkFixture {
protected:
    void TearDown() override {
        // The bridge is a local of the test body and is already destroyed here, so the pointer to
        // it goes before the engine is reset.
        AndroidBridge::SetCurrent(nullptr);
        MasterTableAppIdentification::Clear();
        LinkFixture::TearDown();
    }

    UrlSchemeManager& CreateLink() {
        auto& object = SceneObject::Create("UrlSchemeManager");
        auto& link = object.AddComponent<UrlSchemeManager>();
        // Added after the component exists, so the message read at creation never lands in `told`;
        // only Message() shows it. The reference returned is valid until the object is destroyed
        // or the engine is reset.
        link.sendMassage.Add([this](const std::string& message) { told.push_back(message); });
        return link;
    }

    // The family's applications in a real master file: Songs, Launcher, and a key the link does
    // not know.
    void LoadApplications() {
        const auto path = folder / "master.bytes";
        sqlite3* db = nullptr;
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        // Four rows, of which two have keys outside the family. "Launcher2" begins like a known
        // key, so it is skipped only if the whole key is compared. The number before the addresses
        // is 1 for Songs and 0 for Launcher, which UseApplication later reports as true and false.
        const std::string sql =
            std::string(masterSchema) +
            "INSERT INTO app_identification VALUES ('', '', '', '', '', '', 1, 'https://apple/songs',"
            " 'market://songs', 'id.songs', 'com.example.songs', 'Songs');"
            "INSERT INTO app_identification VALUES ('', '', '', '', '', '', 0, 'https://apple/other',"
            " 'market://other', 'id.other', 'com.example.other', 'NotInTheFamily');"
            "INSERT INTO app_identification VALUES ('', '', '', '', '', '', 0, 'https://apple/launcher',"
            " 'market://launcher', 'id.launcher', 'com.example.launcher', 'Launcher');"
            "INSERT INTO app_identification VALUES ('', '', '', '', '', '', 1, '', '', 'second', 'second', 'Launcher2');";
        // EXPECT and not ASSERT, so the database is closed even when the statements fail. It must
        // be closed before the loader opens the same file.
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        Status loaded = MasterData::LoadFile(path);
        ASSERT_TRUE(loaded) << loaded.Error();
    }

    // What the link's event passed on, in order, including empty messages.
    Texts told;
};
}  // namespace

TEST_F(UrlSchemeManagerTest, MessageAtCreationAndOnEveryReturnAfterTheFirstFrame) {
    // Must come before the link is created, because creation reads the message.
    DesktopBridge::SetLaunchMessage("Launcher?acc-1?638000000000000000");
    UrlSchemeManager& link = CreateLink();
    EXPECT_EQ(link.Message(), "Launcher?acc-1?638000000000000000");
    EXPECT_FALSE(link.started);

    DesktopBridge::SetLaunchMessage("Launcher?early");
    // False means the application came back, true that it was paused.
    Engine::ApplicationPause().Raise(false);
    EXPECT_EQ(told, Texts{}) << "a resume before the first frame reads nothing";
    EXPECT_EQ(link.Message(), "Launcher?acc-1?638000000000000000");

    Engine::RunFrame();
    EXPECT_TRUE(link.started);
    // The ignored resume left "Launcher?early" waiting; it is dropped here so that the next resume
    // finds nothing.
    DesktopBridge::TakeLaunchMessage();
    Engine::ApplicationPause().Raise(true);
    EXPECT_EQ(told, Texts{}) << "a pause does nothing";
    // Three resumes with one message set before the second give "", the message, and "" again. The
    // last empty one also replaces the stored message.
    Engine::ApplicationPause().Raise(false);
    DesktopBridge::SetLaunchMessage("Launcher?acc-2?1");
    Engine::ApplicationPause().Raise(false);
    Engine::ApplicationPause().Raise(false);
    EXPECT_EQ(told, (Texts{"", "Launcher?acc-2?1", ""})) << "every resume tells, empty too; a message is read once";
    EXPECT_EQ(link.Message(), "");

    // The frame after this call comes before the next resume, so the destruction has been carried
    // through when the check runs. `link` must not be used from here on.
    SceneObject::Destroy(&link.Object());
    Engine::RunFrame();
    Engine::ApplicationPause().Raise(false);
    EXPECT_EQ(told.size(), 3u) << "a destroyed link listens no more";
}

TEST_F(UrlSchemeManagerTest, AMessageThatCannotBeTakenIsIgnored) {
    // Too long to hand over, or an account identifier that is not UTF-8: it reads as no message
    // at creation, and a return with it tells nobody (no renewal, no restart).
    for (const std::string& refused : {std::string(4097, 'x'), std::string("Launcher?acc\xFF?1")}) {
        SCOPED_TRACE(refused.substr(0, 20));
        Engine::Reset();
        told.clear();
        DesktopBridge::SetLaunchMessage(refused);
        UrlSchemeManager& link = CreateLink();
        EXPECT_EQ(link.Message(), "");
        Engine::RunFrame();

        DesktopBridge::SetLaunchMessage(refused);
        Engine::ApplicationPause().Raise(false);
        EXPECT_EQ(told, Texts{});
        EXPECT_EQ(link.Message(), "");
        DesktopBridge::SetLaunchMessage("\xFF?acc-\xC3\xA9?\xFF");
        Engine::ApplicationPause().Raise(false);
        EXPECT_EQ(told, Texts{"\xFF?acc-\xC3\xA9?\xFF"}) << "only the account identifier must be text";
    }
}

TEST_F(UrlSchemeManagerTest, AndroidCallsGoToThePlugin) {
    FakeBridge bridge;
    bridge.message = "Launcher?acc-9?5";
    AndroidBridge::SetCurrent(&bridge);
    EXPECT_EQ(UrlScheme::GetLauncherMessage(), "Launcher?acc-9?5");
    // The fake's "false" must turn into a false result, not into a success because the call itself
    // worked.
    EXPECT_FALSE(UrlScheme::HasInstalled("com.example.launcher"));
    bridge.installed = true;
    EXPECT_TRUE(UrlScheme::HasInstalled("com.example.launcher"));
    EXPECT_TRUE(UrlScheme::OpenLauncher("com.example.launcher", "Songs?Login"));
    bridge.opens = false;
    EXPECT_FALSE(UrlScheme::OpenLauncher("com.example.launcher", "Songs?Login"));
    // One entry per call, in order: the refused opening is not retried, and OpenLauncher does not
    // ask IsInstalled first at this level.
    EXPECT_EQ(bridge.calls, (Texts{plugin + ".GetLauncherMessage()", plugin + ".IsInstalled(com.example.launcher)",
                                   plugin + ".IsInstalled(com.example.launcher)",
                                   plugin + ".OpenLauncher(com.example.launcher,Songs?Login)",
                                   plugin + ".OpenLauncher(com.example.launcher,Songs?Login)"}));
    DesktopBridge::SetLaunchMessage("desktop message");
    EXPECT_EQ(UrlScheme::GetLauncherMessage(), "Launcher?acc-9?5") << "the Android bridge wins when there is one";
}

TEST_F(UrlSchemeManagerTest, LookUpsFindNothingBeforeTheApplicationsAreSet) {
    FakeBridge bridge;
    // The bridge would say yes to everything, so a false result below can only come from the link
    // itself.
    bridge.installed = true;
    AndroidBridge::SetCurrent(&bridge);
    DeviceOverrides::SetPlatform(RuntimePlatform::Android);
    UrlSchemeManager& link = CreateLink();
    // Creating the link already asks the bridge for the launch message; that call is cleared to
    // leave just those of the look-ups.
    bridge.calls.clear();
    // Loading the table is not enough: the link keeps no applications until SetIdentificationInfos
    // is called, which this test leaves out.
    LoadApplications();

    EXPECT_FALSE(link.identificationInfos.has_value());
    EXPECT_EQ(link.GetIdentificationInfo(IdentificationType::Launcher), nullptr);
    EXPECT_FALSE(link.HasInstalled(IdentificationType::Launcher));
    EXPECT_FALSE(link.UseApplication(IdentificationType::Songs));
    EXPECT_FALSE(link.OpenApplication(IdentificationType::Launcher, "Songs?Login"));
    // A null entry, as a failed look-up returns it, is accepted and gives false.
    EXPECT_FALSE(link.HasInstalled(nullptr));
    EXPECT_FALSE(link.OpenLauncher(nullptr, "Songs?Login"));
    EXPECT_EQ(bridge.calls, Texts{}) << "nothing reaches the bridge";
    EXPECT_EQ(DeviceOverrides::OpenedAddresses(), Texts{});
}

TEST_F(UrlSchemeManagerTest, ApplicationsComeFromTheMasterTable) {
    LoadApplications();
    struct Case {
        RuntimePlatform platform;
        const char* launcherIdentification;
    };
    // The same row gives a different identification per platform: Android and Linux take
    // "com.example.launcher", the iPhone takes "id.launcher". Both store addresses are kept
    // whatever the platform.
    for (const Case& c : {Case{RuntimePlatform::Android, "com.example.launcher"},
                          Case{RuntimePlatform::LinuxPlayer, "com.example.launcher"},
                          Case{RuntimePlatform::IPhonePlayer, "id.launcher"}}) {
        SCOPED_TRACE(static_cast<int>(c.platform));
        // Removes the link of the previous case. The master table survives this, so it is loaded
        // once before the loop.
        Engine::Reset();
        DeviceOverrides::SetPlatform(c.platform);
        UrlSchemeManager& link = CreateLink();
        link.SetIdentificationInfos();
        ASSERT_TRUE(link.identificationInfos.has_value());
        ASSERT_EQ(link.identificationInfos->size(), 2u) << "the keys that are not family members are skipped";
        const IdentificationInfo* launcher = link.GetIdentificationInfo(IdentificationType::Launcher);
        ASSERT_NE(launcher, nullptr);
        EXPECT_EQ(launcher->identification, c.launcherIdentification);
        EXPECT_EQ(launcher->googlePlayUri, "market://launcher");
        EXPECT_EQ(launcher->appStoreUri, "https://apple/launcher");
        EXPECT_FALSE(link.UseApplication(IdentificationType::Launcher));
        EXPECT_TRUE(link.UseApplication(IdentificationType::Songs));
        EXPECT_EQ(link.GetIdentificationInfo(IdentificationType::Songs)->identificationType, IdentificationType::Songs);
        // A valid family member without a row is not found, as opposed to a row with an unknown
        // key, which is skipped.
        EXPECT_EQ(link.GetIdentificationInfo(IdentificationType::Puzzle), nullptr);
    }
}

TEST_F(UrlSchemeManagerTest, OpeningStartsAnInstalledApplicationOrOpensItsStorePage) {
    // Built by hand, so this test needs neither the master table nor SetIdentificationInfos.
    const IdentificationInfo launcher{IdentificationType::Launcher, "com.fernco.tinyquest.launcher",
                                      "market://details?id=com.fernco.tinyquest.launcher", "https://apple/launcher", 0};
    struct Case {
        RuntimePlatform platform;
        bool installed;
        bool result;
        Texts calls;      // Android: into the plugin
        Texts launched;   // desktop: programs started
        Texts opened;     // store pages
    };
    const std::string id = "com.fernco.tinyquest.launcher";
    // A missing application opens its store page on Android and the iPhone, each with its own
    // address, and the result is still false. Linux has no store page to open, so nothing happens
    // there. An installed one is started with the message, and no store page opens.
    for (const Case& c : {
             Case{RuntimePlatform::Android, false, false, {plugin + ".IsInstalled(" + id + ")"}, {},
                  {"market://details?id=com.fernco.tinyquest.launcher"}},
             Case{RuntimePlatform::Android, true, true,
                  {plugin + ".IsInstalled(" + id + ")", plugin + ".OpenLauncher(" + id + ",Songs?Login)"}, {}, {}},
             Case{RuntimePlatform::IPhonePlayer, false, false, {}, {}, {"https://apple/launcher"}},
             Case{RuntimePlatform::LinuxPlayer, false, false, {}, {}, {}},
             Case{RuntimePlatform::LinuxPlayer, true, true, {}, {id + " Songs?Login"}, {}},
         }) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.platform)) + (c.installed ? " installed" : " missing"));
        Engine::Reset();
        // Clears the starts and addresses recorded by the previous case. It must precede
        // SetPlatform, which it would otherwise undo.
        DeviceOverrides::Reset();
        DeviceOverrides::SetPlatform(c.platform);
        FakeBridge bridge;
        bridge.installed = c.installed;
        // Set for Android alone, since a bridge that is present takes over from the desktop side.
        if (c.platform == RuntimePlatform::Android) AndroidBridge::SetCurrent(&bridge);
        DeviceOverrides::SetInstalledApplications(c.installed ? Texts{id} : Texts{});
        UrlSchemeManager& link = CreateLink();
        bridge.calls.clear();

        EXPECT_EQ(link.OpenLauncher(&launcher, "Songs?Login"), c.result);
        EXPECT_EQ(bridge.calls, c.calls);
        Texts launched;
        // Flattened to one text per start, such as the identification, a space and "Songs?Login",
        // to compare with the table.
        for (const auto& start : DeviceOverrides::LaunchedApplications()) launched.push_back(start.identification + " " + start.argument);
        EXPECT_EQ(launched, c.launched);
        EXPECT_EQ(DeviceOverrides::OpenedAddresses(), c.opened);
        // The fake dies at the end of this pass, so it is detached while it still exists.
        AndroidBridge::SetCurrent(nullptr);
    }
}

TEST_F(UrlSchemeManagerTest, AForwardedMessageIsAReturnFromTheBackground) {
    const auto data = folder / "data";
    // Takes the running role with no message of its own; the fixture's TearDown releases it.
    auto role = DesktopBridge::ClaimInstance("songs", data, "");
    ASSERT_TRUE(role) << role.Error();
    ASSERT_EQ(role.Value(), InstanceRole::Running);
    UrlSchemeManager& link = CreateLink();
    // A return is ignored before the first frame, so without this one the forwarded message could
    // be missed.
    Engine::RunFrame();

    // A later start with the same data folder hands its message over; one with another data
    // folder (a test, an automation script) runs on its own.
    auto socket = DesktopBridge::InstanceSocket("songs", data);
    ASSERT_TRUE(socket);
    // On its own thread, because it waits for an answer that comes only while the frames below
    // run.
    auto second = std::async(std::launch::async, [path = socket.Value()] { return Forward(path, "Launcher?acc-3?7"); });
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    // Running frames is what takes the message from the socket and raises the return; nothing here
    // polls directly. The limit keeps a lost message from hanging the test.
    while (told.empty() && std::chrono::steady_clock::now() < limit) {
        Engine::RunFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const Forwarding claim = second.get();
    EXPECT_EQ(claim.error, "");
    EXPECT_TRUE(claim.forwarded);
    // Exactly one entry: the forwarded text is told once, without an empty return beside it.
    EXPECT_EQ(told, Texts{"Launcher?acc-3?7"});
    EXPECT_EQ(link.Message(), "Launcher?acc-3?7");

    auto elsewhere = DesktopBridge::InstanceSocket("songs", folder / "other-data");
    ASSERT_TRUE(elsewhere);
    // The data folder decides the socket's path, so runs on different data never meet, although
    // both sockets belong to the same program name.
    EXPECT_NE(elsewhere.Value(), socket.Value());
    EXPECT_EQ(socket.Value().parent_path(), folder / "runtime");
}
