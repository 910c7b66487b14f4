#include "LinkFixture.h"

#include "common/GlobalStateData.h"
#include "engine/platform/DesktopEntries.h"
#include "engine/platform/Device.h"

#include <sys/wait.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {
using Words = std::vector<std::string>;

class DesktopEntriesTest : public LinkFixture {};

// Waits for a file the probe writes (it runs on its own); empty after the limit.
std::string WaitForFile(const std::filesystem::path& file) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!std::filesystem::exists(file) && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return ReadAll(file);
}
}  // namespace

// The message takes the place of the first %u, %U, %f or %F and is added at the end when there is
// none; "launcher %F %u" still passes it once. %c gives the entry's name as one argument despite
// its space, %k the entry's file and %% a percent sign, while %i, %d and %D vanish. An
// unterminated quote or a blank line is refused.
TEST(DesktopEntryArguments, ExecLineBecomesAnArgumentVector) {
    struct Case {
        const char* exec;
        Words expected;  // empty: refused
    };
    const std::string message = "Songs?Login";
    for (const Case& c : {
             Case{"launcher %u", {"launcher", message}},
             Case{"launcher --open=x %U --quiet", {"launcher", "--open=x", message, "--quiet"}},
             Case{"launcher", {"launcher", message}},
             Case{"launcher %F %u", {"launcher", message}},
             Case{"\"/opt/my apps/launcher\" %f", {"/opt/my apps/launcher", message}},
             Case{"sh -c \"echo \\\"\\$HOME\\\"\" %u", {"sh", "-c", "echo \"$HOME\"", message}},
             Case{"launcher %i --name %c --entry %k 100%% %u", {"launcher", "--name", "Family Launcher", "--entry",
                                                                 "/apps/l.desktop", "100%", message}},
             Case{"launcher %d%D %u", {"launcher", message}},
             Case{"launcher \"unterminated %u", {}},
             Case{"   ", {}},
         }) {
        SCOPED_TRACE(c.exec);
        DesktopEntry entry{"/apps/l.desktop", "Family Launcher", c.exec, false};
        auto arguments = DesktopEntries::Arguments(entry, message);
        if (c.expected.empty()) {
            EXPECT_FALSE(arguments);
            continue;
        }
        ASSERT_TRUE(arguments) << arguments.Error();
        EXPECT_EQ(arguments.Value(), c.expected);
    }
}

TEST_F(DesktopEntriesTest, InstalledMeansAnEntryNamedAfterTheIdentification) {
    WriteEntry("system", "com.example.launcher", "[Desktop Entry]\nType=Application\nName=Launcher\nExec=launcher %u\n");
    WriteEntry("system", "com.example.hidden", "[Desktop Entry]\nName=Hidden\nExec=hidden\n");
    // The home entry comes before the system one of the same name, so its Hidden=true makes the
    // application count as not installed.
    WriteEntry("home", "com.example.hidden", "[Desktop Entry]\nName=Hidden\nExec=hidden\nHidden=true\n");
    WriteEntry("home", "com.example.user", "# comment\n[Desktop Entry]\nName = Mine\nExec = mine\n[Desktop Action x]\nExec=other\n");
    // A folder that bears an entry's name must not pass for an entry.
    std::filesystem::create_directories(folder / "system" / "applications" / "com.example.folder.desktop");

    struct Case {
        const char* identification;
        bool installed;
    };
    // The identification is a bare name, not a path: an empty one, ".." and those with a slash are
    // refused even where the path would lead to an existing entry.
    for (const Case& c : {Case{"com.example.launcher", true}, Case{"com.example.user", true},
                          Case{"com.example.hidden", false}, Case{"com.example.missing", false},
                          Case{"com.example.folder", false}, Case{"", false}, Case{"../system/applications/com.example.launcher", false},
                          Case{"applications/com.example.launcher", false}, Case{"..", false}}) {
        SCOPED_TRACE(c.identification);
        EXPECT_EQ(Device::IsApplicationInstalled(c.identification), c.installed);
    }
    auto user = DesktopEntries::Find("com.example.user");
    ASSERT_TRUE(user);
    EXPECT_EQ(user->exec, "mine") << "only the main group's keys count";
    EXPECT_EQ(user->name, "Mine");

    DeviceOverrides::SetInstalledApplications({"com.example.missing"});
    EXPECT_TRUE(Device::IsApplicationInstalled("com.example.missing")) << "the overridden list wins";
    EXPECT_FALSE(Device::IsApplicationInstalled("com.example.launcher"));
}

TEST_F(DesktopEntriesTest, OpeningStartsTheEntrysProgramWithTheMessageAsOneArgument) {
    const auto output = folder / "arguments.txt";
    WriteEntry("home", "com.example.launcher",
               "[Desktop Entry]\nName=Launcher\nExec=" + std::string(LAUNCHER_PROBE) + " " + output.string() + " %u\n");
    // Nothing in it is read by a shell: it reaches the program as it is.
    const std::string message = "Songs?Login; touch " + (folder / "shell-ran").string() + " $(id) `id` 'x' \"y\"";
    Status opened = Device::OpenApplication("com.example.launcher", message);
    ASSERT_TRUE(opened) << opened.Error();
    EXPECT_EQ(WaitForFile(output), message + "\n");
    EXPECT_FALSE(std::filesystem::exists(folder / "shell-ran"));

    EXPECT_FALSE(Device::OpenApplication("com.example.missing", "Songs?Login"));
    WriteEntry("home", "com.example.broken", "[Desktop Entry]\nExec=\"broken\n");
    // OpenApplication must report the Exec line's unterminated quote as a failure, and likewise
    // the program that does not exist in the next case.
    EXPECT_FALSE(Device::OpenApplication("com.example.broken", "Songs?Login"));
    WriteEntry("home", "com.example.gone", "[Desktop Entry]\nExec=" + (folder / "no-such-program").string() + "\n");
    EXPECT_FALSE(Device::OpenApplication("com.example.gone", "Songs?Login"));

    DeviceOverrides::Enable();
    EXPECT_TRUE(Device::OpenApplication("com.example.launcher", "Songs?Option"));
    EXPECT_EQ(DeviceOverrides::LaunchedApplications(),
              (std::vector<DeviceOverrides::LaunchedApplication>{{"com.example.launcher", "Songs?Option"}}))
        << "under overrides a start is recorded, not made";
}

TEST_F(DesktopEntriesTest, InstalledEntryRegistersTheAddressScheme) {
    const auto prefix = folder / "prefix";
    const std::string command = std::string(CMAKE_COMMAND) + " --install " + SONGS_BINARY_DIR + " --prefix " +
                                prefix.string() + " --component desktop > " + (folder / "install.log").string() + " 2>&1";
    const int status = std::system(command.c_str());
    // system() returns a wait status and not an exit code, so both parts are checked: that the
    // command ended normally and that it returned 0.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadAll(folder / "install.log");

    ::setenv("XDG_DATA_HOME", (prefix / "share").c_str(), 1);
    const std::string identification = SONGS_APPLICATION_ID;
    EXPECT_EQ(GlobalStateData::identification, identification) << "the entry is named after this application";
    EXPECT_TRUE(Device::IsApplicationInstalled(identification));
    auto entry = DesktopEntries::Find(identification);
    ASSERT_TRUE(entry);
    const std::string text = ReadAll(entry->file);
    EXPECT_NE(text.find("\nMimeType=x-scheme-handler/songs;\n"), std::string::npos) << text;
    // The percent signs in the message must arrive unchanged: field codes are replaced in the Exec
    // line, not in the text put into it, so "%3F" stays as it is.
    auto arguments = DesktopEntries::Arguments(*entry, "songs://Launcher%3Facc%3F1");
    ASSERT_TRUE(arguments) << arguments.Error();
    EXPECT_EQ(arguments.Value(), (Words{(prefix / "bin" / "songs").string(), "songs://Launcher%3Facc%3F1"}));
}
