/*
 * Checks how the application starts, restarts and stops by running the real binary from start to
 * exit and looking at what it leaves behind: exit code, answers, standard error and stored
 * settings. Most tests hand a script of JSON commands to one run and then read the answers by
 * index, so answer n belongs to command n and adding a command shifts the later indices. Runs made
 * through the same SongsProcess share its data folder, which is how a test sees what one start
 * passes on to the next.
 */
#include "SongsProcess.h"

#include "engine/storage/Preferences.h"
#include "support/SmallDisk.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <fstream>
#include <functional>

namespace {
// The data folder is the process's own, so settings written by one run are there for the next run
// of the same object. The resources come from the source tree.
std::vector<std::string> Headless(const SongsProcess& process) {
    return {"--automation", "--headless", "--data-dir", process.DataDir().string(), "--resources",
            std::string(SONGS_SOURCE_DIR) + "/resources"};
}

// How many components of each kind the scene dump holds, over every scene and object.
void CountKinds(const nlohmann::json& objects, std::map<std::string, int>& counts) {
    for (const auto& object : objects) {
        // A kind seen for the first time starts at zero, and its object's children add to the same
        // map.
        for (const auto& component : object["components"]) ++counts[component["kind"].get<std::string>()];
        if (object.contains("children")) CountKinds(object["children"], counts);
    }
}

// Looks at the given objects only, not at their children, and returns a pointer into the list,
// which must stay alive while it is used.
const nlohmann::json* FindObject(const nlohmann::json& objects, const std::string& name) {
    for (const auto& object : objects)
        if (object["name"] == name) return &object;
    return nullptr;
}
}  // namespace

// Waits for the intro, then takes the scene tree and checks both which objects sit in the scene
// that outlives scene changes and what state they report.
TEST(StartupTest, StartReachesTheIntroUnderAutomation) {
    SongsProcess process;
    const auto result = process.Run(Headless(process), {
                                                           R"({"cmd":"waitScene","name":"IntroScene","limit":120,"id":1})",
                                                           R"({"cmd":"tree"})",
                                                           R"({"cmd":"quit"})",
                                                       });
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    // The indexing below relies on all three answers being there, so a short run ends the test
    // here.
    ASSERT_EQ(result.answers.size(), 3u);
    EXPECT_EQ(result.answers[0]["ok"], true) << result.answers[0].dump();
    // The id given with the first command comes back in its answer.
    EXPECT_EQ(result.answers[0]["id"], 1);

    const auto& scenes = result.answers[1]["scenes"];
    const nlohmann::json* survivors = nullptr;
    for (const auto& scene : scenes)
        if (scene["scene"] == "DontDestroyOnLoad") survivors = &scene;
    ASSERT_NE(survivors, nullptr);
    for (const char* name : {"AppManager", "AssetBundleManagaer", "MasterDataLoader", "UrlSchemeManager"})
        EXPECT_NE(FindObject((*survivors)["objects"], name), nullptr) << name << " survives scene changes";

    // Nothing initializes the bundle manager in this run, so the flags stay down, but the initializer
    // is in place for the start to switch bundles on.
    std::map<std::string, nlohmann::json> states;
    // States are keyed by component kind across both objects, so a kind found twice would keep
    // only the last one's state.
    for (const char* name : {"AppManager", "MasterDataLoader"})
        if (const nlohmann::json* object = FindObject((*survivors)["objects"], name))
            for (const auto& component : (*object)["components"]) states[component["kind"].get<std::string>()] = component;
    // The fallback is the opposite of the expected value: a flag missing from the state reads as
    // true and fails the check.
    EXPECT_EQ(states["AssetBundleManagerInitializer"].value("IsInitialized", true), false);
    EXPECT_EQ(states["MasterDataLoader"].value("IsLoaded", true), false);
}

// F11 switches full screen and the next start keeps to it; --fullscreen and --windowed choose for
// this start and the next ones.
TEST(StartupTest, TheFullScreenChoiceIsRememberedAcrossStarts) {
    SongsProcess process;
    // Reads the setting straight from the file once a run has ended. A file that cannot be opened
    // gives no value, which equals neither 0 nor 1 and so fails the comparison.
    auto remembered = [&]() -> std::optional<int> {
        auto settings = Preferences::OpenFile(process.DataDir() / Preferences::FileName);
        if (!settings) return std::nullopt;
        return settings.Value()->GetInt("fullscreen");
    };
    // Runs one complete start: the extra arguments go after the usual ones and quit is added as
    // the last command, so callers list only what happens in between.
    auto start = [&](std::vector<std::string> extra, std::vector<std::string> commands) {
        std::vector<std::string> args = Headless(process);
        args.insert(args.end(), extra.begin(), extra.end());
        commands.push_back(R"({"cmd":"quit"})");
        const auto result = process.Run(args, commands);
        EXPECT_EQ(result.exitCode, 0) << result.standardError;
        for (const auto& answer : result.answers) EXPECT_EQ(answer["ok"], true) << answer.dump();
    };
    start({}, {R"({"cmd":"key","key":"F11"})"});
    EXPECT_EQ(remembered(), 1);
    start({}, {R"({"cmd":"frames","count":2})"});
    EXPECT_EQ(remembered(), 1) << "a start without a choice keeps the last one";
    start({}, {R"({"cmd":"key","key":"F11"})"});
    EXPECT_EQ(remembered(), 0) << "F11 again: back to a window";
    // Quit is the only command here, so the option alone has to change the stored value from 0 to
    // 1.
    start({"--fullscreen"}, {});
    EXPECT_EQ(remembered(), 1);
    start({"--windowed"}, {R"({"cmd":"frames","count":2})"});
    EXPECT_EQ(remembered(), 0);
}

// The first seven lines are each wrong in a different way, from text that is not JSON to a click
// on an object that does not exist. Each must get its own error answer, and the two valid commands
// after them must still work.
TEST(StartupTest, MalformedLinesAnswerErrorsAndTheSessionGoesOn) {
    SongsProcess process;
    const auto result = process.Run(Headless(process), {
                                                           "not json",
                                                           R"([1,2])",
                                                           R"({"nocmd":true})",
                                                           R"({"cmd":"fly"})",
                                                           R"({"cmd":"frames","count":"many"})",
                                                           R"({"cmd":"key","key":"Nope"})",
                                                           R"({"cmd":"click","path":"Nowhere/Button"})",
                                                           R"({"cmd":"frames","count":2})",
                                                           R"({"cmd":"quit"})",
                                                       });
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    ASSERT_EQ(result.answers.size(), 9u);
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(result.answers[i]["ok"], false) << i;
        EXPECT_FALSE(result.answers[i]["error"].get<std::string>().empty()) << i;
    }
    // The error for the click names the path that was asked for.
    EXPECT_NE(result.answers[6]["error"].get<std::string>().find("Nowhere/Button"), std::string::npos);
    EXPECT_EQ(result.answers[7]["ok"], true);
    // Two frames were asked for and the counter stands at 2, so none of the rejected commands ran
    // a frame.
    EXPECT_EQ(result.answers[7]["frame"], 2);
}

// Comes back from the background twice: first with an empty message, which must leave the intro
// running, then with a launcher message, which must start over. Waiting for AppManagerScene before
// IntroScene matters, because the intro is already active and waiting for it alone would prove no
// restart.
TEST(StartupTest, ReturningWithALauncherMessageRestartsTheApplication) {
    SongsProcess process;
    const auto result = process.Run(Headless(process), {
                                                           R"({"cmd":"waitScene","name":"IntroScene","limit":120})",
                                                           R"({"cmd":"background"})",
                                                           R"({"cmd":"foreground","message":""})",
                                                           R"({"cmd":"frames","count":3})",
                                                           R"({"cmd":"scenes"})",
                                                           R"({"cmd":"foreground","message":"Launcher?acc-7?0"})",
                                                           R"({"cmd":"waitScene","name":"AppManagerScene","limit":10})",
                                                           R"({"cmd":"waitScene","name":"IntroScene","limit":120})",
                                                           R"({"cmd":"tree"})",
                                                           R"({"cmd":"quit"})",
                                                       });
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    ASSERT_EQ(result.answers.size(), 10u);
    EXPECT_EQ(result.answers[4]["active"], "IntroScene") << "an empty message does not restart";
    EXPECT_EQ(result.answers[6]["ok"], true) << result.answers[6].dump();
    EXPECT_EQ(result.answers[7]["ok"], true) << result.answers[7].dump();

    // The objects that survive scene changes are created again by a restart. Counting over all
    // scenes shows a leftover from the first start as 2 and a missing one as 0.
    std::map<std::string, int> counts;
    for (const auto& scene : result.answers[8]["scenes"]) CountKinds(scene["objects"], counts);
    for (const char* kind : {"AppManager", "WebRequestManager", "SoundManager", "AssetbundleManager", "MasterDataLoader",
                             "UrlSchemeManager", "AssetBundleManagerInitializer"})
        EXPECT_EQ(counts[kind], 1) << kind << " after a restart";
}

TEST(StartupTest, CommandLineErrorsAreOneClearLine) {
    SongsProcess process;
    // An unknown option, an unknown value and a negative count.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--bogus"}, {"--phase", "moon"}, {"--frames", "-3"}}) {
        const auto result = process.Run(args, {});
        EXPECT_EQ(result.exitCode, 2) << args.front();
        EXPECT_EQ(std::count(result.standardError.begin(), result.standardError.end(), '\n'), 1)
            << result.standardError;
        // Searching backwards from position 0 can match only at the very start, so this tests for
        // a prefix.
        EXPECT_EQ(result.standardError.rfind("songs: ", 0), 0u) << result.standardError;
    }
}

TEST(StartupTest, HeadlessRunStopsAfterItsFramesAndSaysWhereItIs) {
    SongsProcess process;
    // Without automation or commands, the frame limit is what ends this run.
    const auto result = process.Run(
        {"--headless", "--fixed-step", "--report", "--frames", "30", "--data-dir", process.DataDir().string()}, {});
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    // The report is plain text, not JSON, so it is read from the file that Run sends standard
    // output to.
    std::ifstream out(process.DataDir() / "answers.jsonl");
    std::string text((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("reached IntroScene"), std::string::npos) << text;
    EXPECT_NE(text.find("stopped after 30 frames in IntroScene"), std::string::npos) << text;
}

// Makes a normal first start to store settings, then stops the disk from taking writes and starts
// again. The second start must still reach the intro, explain the cause in a single line and leave
// the stored settings as they were.
TEST(StartupTest, ADiskThatRefusesTheSettingsSaysWhyInOneLineAndStartsAnyway) {
    struct Case {
        const char* name;
        std::function<bool(SmallDisk&, const std::filesystem::path&)> refuseWrites;
        const char* cause;
    };
    const Case cases[] = {
        {"full disk",
         [](SmallDisk&, const std::filesystem::path& data) {
             std::ofstream filler(data / "filler", std::ios::binary);
             const std::string block(4096, 'f');
             // Flushing after each block brings the write error out at once; the loop ends when
             // the disk takes no more.
             while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
             }
             return true;
         },
         "No space left on device"},
        {"read-only disk", [](SmallDisk& disk, const std::filesystem::path&) { return disk.MakeReadOnly(); },
         "Read-only file system"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SongsProcess process;
        // The small disk sits in a subfolder, so the command and answer files that Run writes
        // beside it do not land on the disk under test.
        const auto data = process.DataDir() / "data";
        // Declared after the process, the disk is destroyed first, before the folder around it is
        // removed.
        SmallDisk disk(data, 4 << 20);
        // The skip leaves the whole test, not just this case.
        if (!disk.Mounted()) GTEST_SKIP() << "needs a file system of its own (run as root)";
        std::vector<std::string> args = {"--automation", "--headless", "--data-dir", data.string(), "--resources",
                                         std::string(SONGS_SOURCE_DIR) + "/resources"};
        const std::vector<std::string> toTheIntro = {R"({"cmd":"waitScene","name":"IntroScene","limit":120})",
                                                     R"({"cmd":"quit"})"};
        // Only the first start gets the launch message; it must succeed while the disk still
        // accepts writes, so that there are settings to compare with later.
        auto first = args;
        first.insert(first.end(), {"--launch-message", "Launcher?acc-7?0"});
        ASSERT_EQ(process.Run(first, toTheIntro).exitCode, 0);
        const std::string storedSettings = ReadAll(data / "prefs.sqlite");
        ASSERT_FALSE(storedSettings.empty());
        ASSERT_TRUE(c.refuseWrites(disk, data));

        const auto result = process.Run(args, toTheIntro);
        ASSERT_EQ(result.exitCode, 0) << result.standardError;
        ASSERT_EQ(result.answers.size(), 2u);
        EXPECT_EQ(result.answers[0]["ok"], true) << result.answers[0].dump();
        EXPECT_EQ(std::count(result.standardError.begin(), result.standardError.end(), '\n'), 1)
            << result.standardError;
        // The line must give the data folder followed by the system's own reason, such as
        // (Read-only file system).
        EXPECT_NE(result.standardError.find(data.string() + " (" + c.cause + ")"), std::string::npos)
            << result.standardError;
        EXPECT_EQ(ReadAll(data / "prefs.sqlite"), storedSettings);
    }
}
