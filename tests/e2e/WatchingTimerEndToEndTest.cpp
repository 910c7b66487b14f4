// The real binary under automation against the real development server, the local clock set and
// run on by the frames: the timer set on its page behind the kid lock, a song watched and the
// program ended mid-song, the watching time kept by the next run, the break screen after bedtime
// (its taps going nowhere), a new day, the morning, and in Korean the kid lock as the one way from
// the break screen to the timer page.
#include "DevServerProcess.h"
#include "SongsProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
const std::string song = "wheels_bus";
const std::string card = "Canvas/Scroll View/Content/Wheels on the Bus";
const std::string page = "TimerPage/Page";
const std::string breakPicture = "BreakScreen/Picture";

std::string Json(const nlohmann::json& command) { return command.dump(); }
std::string Click(const std::string& path) { return Json({{"cmd", "click"}, {"path", path}}); }
std::string WaitActive(const std::string& path) { return Json({{"cmd", "waitActive"}, {"path", path}, {"limit", 600}}); }
// A loopback-only machine reports no network, and the start would stop at its box.
std::string Clock(const std::string& moment) { return Json({{"cmd", "device"}, {"clock", moment}, {"reachability", "local"}}); }
std::string Frames(int count) { return Json({{"cmd", "frames"}, {"count", count}}); }
std::string Screenshot(const std::string& name) {
    const fs::path folder = fs::path(SONGS_BINARY_DIR) / "screenshots";
    fs::create_directories(folder);
    return Json({{"cmd", "screenshot"}, {"file", (folder / name).string()}});
}

std::vector<std::string> ToTheCatalogue() {
    return {R"({"cmd":"waitState","kind":"AppManager","member":"loginFinish","value":true,"seconds":60})",
            R"({"cmd":"waitState","kind":"MasterDataLoader","member":"IsLoaded","value":true,"seconds":60})",
            Json({{"cmd", "waitActive"}, {"path", "IntroCanvas/TaptoStart"}, {"limit", 100000}}),
            Click("IntroCanvas/TaptoStart"),
            R"({"cmd":"waitScene","name":"Rud_Udi_Songs","limit":100000})",
            Json({{"cmd", "waitState"}, {"path", card}, {"kind", "VideoThumbnail"}, {"member", "fileName"}, {"value", song}, {"seconds", 60}})};
}

// The kid lock with its numbers queued (1, 2, 3) after a tap on `opener`, then the timer page.
void PassTheKidLock(std::vector<std::string>& commands, const std::string& opener) {
    commands.push_back(R"({"cmd":"random","draws":[0,0,0]})");
    commands.push_back(Click(opener));
    commands.push_back(WaitActive("KidsLockPopup/Panel/ButtonGrid"));
    for (const char* button : {"NumberButton0", "NumberButton1", "NumberButton2"})
        commands.push_back(Click(std::string("KidsLockPopup/Panel/ButtonGrid/") + button));
    commands.push_back(WaitActive(page));
}

nlohmann::json StateIn(const nlohmann::json& tree, const std::string& kind) {
    const nlohmann::json* state = ComponentState(tree, kind);
    return state ? *state : nlohmann::json{};
}
}  // namespace

TEST(WatchingTimerEndToEndTest, TheTimerOutlivesARestartEndsTheDayAtBedtimeAndOnlyTheKidLockLeavesTheBreak) {
    SongsProcess process;
    DevServerProcess server(process.DataDir() / "server");
    ASSERT_TRUE(server.IsRunning()) << server.StartError();
    const fs::path data = process.DataDir() / "data";
    const std::vector<std::string> args = server.AppArgs(data);

    // First run, at seven: 15 minutes a day and bedtime at eight, then a song, ended mid-song.
    std::vector<std::string> first{Clock("2026-05-01T19:00")};
    for (const std::string& command : ToTheCatalogue()) first.push_back(command);
    PassTheKidLock(first, "Canvas/TimerButton");
    first.push_back(Click(page + "/Limit/Choice1"));
    first.push_back(Click(page + "/Bedtime/Choice3"));
    first.push_back(Frames(2));
    first.push_back(Screenshot("timer-page-en.png"));
    first.push_back(Click(page + "/CloseButton"));
    first.push_back(Click(card));  // downloads it; the next tap plays it
    first.push_back(Json({{"cmd", "waitState"}, {"path", card}, {"kind", "VideoThumbnail"}, {"member", "fill"}, {"value", 0}, {"seconds", 60}}));
    first.push_back(Click(card));
    first.push_back(R"({"cmd":"waitState","kind":"VideoSetter","member":"playing","value":"wheels_bus","seconds":60})");
    first.push_back(Frames(150));
    const std::size_t watching = first.size();
    first.push_back(R"({"cmd":"tree"})");
    first.push_back(R"({"cmd":"quit"})");
    const ProcessResult played = process.Run(args, first, 120);
    ExpectAllOk(played, first.size());
    if (HasFailure()) return;
    const nlohmann::json set = StateIn(played.answers[watching], "WatchingTimer");
    EXPECT_EQ(set["limitMinutes"], 15) << set.dump();
    EXPECT_EQ(set["bedtime"], "20:00");
    EXPECT_EQ(set["locked"], false);
    const double watched = set["watchedSeconds"].get<double>();
    EXPECT_GE(watched, 2.0) << "two and a half seconds of the song played";

    // Second run, past bedtime: the break screen, whatever is tapped; then a new day, then morning.
    std::vector<std::string> second{Clock("2026-05-01T20:10")};
    for (const std::string& command : ToTheCatalogue()) second.push_back(command);
    second.push_back(WaitActive(breakPicture));
    const std::size_t kept = second.size();
    second.push_back(R"({"cmd":"tree"})");
    second.push_back(Screenshot("break-en.png"));
    second.push_back(Click(breakPicture));
    second.push_back(Frames(30));
    const std::size_t tapped = second.size();
    second.push_back(R"({"cmd":"tree"})");
    second.push_back(Clock("2026-05-01T23:59:50"));
    second.push_back(Frames(20 * 60));
    const std::size_t midnight = second.size();
    second.push_back(R"({"cmd":"tree"})");
    second.push_back(Clock("2026-05-02T05:59:55"));
    second.push_back(Frames(10 * 60));
    const std::size_t morning = second.size();
    second.push_back(R"({"cmd":"tree"})");
    second.push_back(R"({"cmd":"quit"})");
    const ProcessResult night = process.Run(args, second, 120);
    ExpectAllOk(night, second.size());
    if (HasFailure()) return;
    const nlohmann::json afterRestart = StateIn(night.answers[kept], "WatchingTimer");
    EXPECT_EQ(afterRestart["watchedSeconds"], static_cast<int>(watched)) << "the whole seconds watched are kept";
    EXPECT_EQ(afterRestart["locked"], true);
    const nlohmann::json taps = StateIn(night.answers[tapped], "BreakScreen");
    EXPECT_EQ(taps["shown"], true);
    EXPECT_EQ(taps["taps"], 1);
    EXPECT_EQ(StateIn(night.answers[tapped], "VideoSetter")["requests"], 0) << "no song started";
    const nlohmann::json newDay = StateIn(night.answers[midnight], "WatchingTimer");
    EXPECT_EQ(newDay["date"], "2026-05-02");
    EXPECT_EQ(newDay["watchedSeconds"], 0);
    EXPECT_EQ(newDay["locked"], true) << "the bedtime night goes on";
    EXPECT_EQ(StateIn(night.answers[morning], "WatchingTimer")["locked"], false);
    EXPECT_EQ(StateIn(night.answers[morning], "BreakScreen")["shown"], false);

    // Third run, in Korean, at bedtime again: the kid lock leads from the break to the timer page,
    // where bedtime is turned off, and the break screen goes.
    server.Query("UPDATE account SET sys_lang = 23 WHERE acc_id = 'demo'");
    std::vector<std::string> third{Clock("2026-05-02T21:00")};
    for (const std::string& command : ToTheCatalogue()) third.push_back(command);
    third.push_back(WaitActive(breakPicture));
    third.push_back(Screenshot("break-ko.png"));
    PassTheKidLock(third, breakPicture + "/ParentsButton");
    third.push_back(Frames(2));
    third.push_back(Screenshot("timer-page-ko.png"));
    third.push_back(Click(page + "/Bedtime/Choice0"));
    third.push_back(Click(page + "/CloseButton"));
    third.push_back(Frames(2));
    const std::size_t changed = third.size();
    third.push_back(R"({"cmd":"tree"})");
    third.push_back(R"({"cmd":"quit"})");
    const ProcessResult korean = process.Run(args, third, 120);
    ExpectAllOk(korean, third.size());
    if (HasFailure()) return;
    const nlohmann::json off = StateIn(korean.answers[changed], "WatchingTimer");
    EXPECT_TRUE(off["bedtime"].is_null()) << off.dump();
    EXPECT_EQ(off["locked"], false);
    EXPECT_EQ(StateIn(korean.answers[changed], "BreakScreen")["shown"], false);
}
