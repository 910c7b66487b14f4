/*
 * Sends JSON command lines to the automation server's HandleLine and checks the parsed answers,
 * along with what the commands did to the engine. A command's answer is the return value of the
 * call, so commands that run or wait for frames have finished by the time a test reads it. Frames,
 * scene objects, device overrides, the clock and the random stream live outside the server object,
 * so a new server does not clear them. Tests therefore reset what they depend on first, and those
 * that change the clock or the device put them back at the end.
 */
#include "engine/automation/AutomationServer.h"

#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/media/AudioOutput.h"
#include "engine/media/AudioSource.h"
#include "engine/media/GeneratedSounds.h"
#include "engine/platform/Device.h"
#include "engine/platform/DeviceOverrides.h"
#include "engine/platform/LocalClock.h"

#include <gtest/gtest.h>

namespace {
// Parses with exceptions turned off, so an answer that is not JSON fails the test with the line
// that caused it instead of throwing. The check does not stop the test, so the caller may go on
// with a discarded value.
nlohmann::json Answer(AutomationServer& server, const std::string& line) {
    const auto answer = nlohmann::json::parse(server.HandleLine(line), nullptr, false);
    EXPECT_FALSE(answer.is_discarded()) << line;
    return answer;
}
}  // namespace

TEST(AutomationServerTest, PathsEscapeSlashesAndBadNamesStillDump) {
    Engine::Reset();
    Time::SetFixedStep(1.0 / 60.0);
    auto& root = SceneObject::Create("Canvas");
    auto& odd = SceneObject::Create("A/B", &root);
    auto& child = SceneObject::Create("C\\D", &odd);
    // The byte 0xff never occurs in valid UTF-8, and nlohmann's dump throws on such text by
    // default. The tree command below has to turn this name into an answer all the same.
    SceneObject::Create("broken\xff name", &root);
    AutomationServer server;

    // Without the C++ escaping the path reads Canvas/A\/B/C\\D. A backslash keeps the next slash
    // or backslash as part of the name, so this splits into "Canvas", "A/B" and "C\D".
    EXPECT_EQ(AutomationServer::FindByPath("Canvas/A\\/B/C\\\\D"), &child);
    EXPECT_EQ(AutomationServer::FindByPath("Canvas/A/B"), nullptr) << "an unescaped slash separates names";

    const auto tree = Answer(server, R"({"cmd":"tree","id":7})");
    EXPECT_EQ(tree["ok"], true);
    EXPECT_EQ(tree["id"], 7);
    const auto& objects = tree["scenes"][0]["objects"];
    // This has to stop the test on failure, because the next lines index into the array and a
    // const JSON array does not check its bounds.
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0]["children"][0]["path"], "Canvas/A\\/B");
    EXPECT_EQ(objects[0]["children"][0]["children"][0]["path"], "Canvas/A\\/B/C\\\\D");

    // The object never appears, so the wait has to give up by itself, and its error states the
    // limit it was given.
    const auto wait = Answer(server, R"({"cmd":"waitActive","path":"Canvas/missing","limit":3})");
    EXPECT_EQ(wait["ok"], false);
    EXPECT_NE(wait["error"].get<std::string>().find("3 frames"), std::string::npos);
    Engine::Reset();
}

TEST(AutomationServerTest, MembersOfTheWrongTypeOrOutOfRangeAreRefusedByName) {
    Engine::Reset();
    Time::SetFixedStep(1.0 / 60.0);
    AutomationServer server;
    // Each line has one bad member, and the error must name it. Some values would pass if merely
    // converted: 4294967297 is 2^32 + 1 and becomes 1 in 32 bits, 18446744073709551615 is 2^64 - 1
    // and becomes -1 when read as signed, and true can turn into 1. February 30 has the right form
    // but is no date.
    const struct {
        const char* line;
        const char* member;
    } cases[] = {
        {R"({"cmd":"frames","count":4294967297})", "count"},
        {R"({"cmd":"frames","count":true})", "count"},
        {R"({"cmd":"frames","count":1e300})", "count"},
        {R"({"cmd":"frames","count":2.5})", "count"},
        {R"({"cmd":"frames","count":-1})", "count"},
        {R"({"cmd":"frames","count":"3"})", "count"},
        {R"({"cmd":"waitActive","path":"Nowhere","limit":4294967297})", "limit"},
        {R"({"cmd":"waitScene","name":"Nowhere","limit":false})", "limit"},
        {R"({"cmd":"waitActive","path":7})", "path"},
        {R"({"cmd":"drag","path":"Nowhere","dx":1e300})", "dx"},
        {R"({"cmd":"drag","path":"Nowhere","dy":true})", "dy"},
        {R"({"cmd":"drag","path":"Nowhere","frames":18446744073709551615})", "frames"},
        {R"({"cmd":"device","freeMegabytes":1e300})", "freeMegabytes"},
        {R"({"cmd":"device","reachability":1})", "reachability"},
        {R"({"cmd":"device","clock":5})", "clock"},
        {R"({"cmd":"device","clock":"2026-02-30T10:00"})", "clock"},
        {R"({"cmd":"random","draws":[1,"2"]})", "draws"},
        {R"({"cmd":"random","seed":-1})", "seed"},
    };
    for (const auto& c : cases) {
        const auto answer = Answer(server, c.line);
        EXPECT_EQ(answer["ok"], false) << c.line;
        // The name is searched for with its quotes, so an ordinary word in the message does not
        // match by chance. An answer without an error reads as empty text and fails here too.
        EXPECT_NE(answer.value("error", std::string()).find(std::string("\"") + c.member + "\""), std::string::npos)
            << c.line << " answered " << answer.dump();
    }
    // Counts from the Reset above. The good command that follows then ends on frame 2 exactly,
    // which also shows that no refused line ran a frame.
    EXPECT_EQ(Time::FrameCount(), 0u) << "a refused command runs no frame";
    EXPECT_EQ(Answer(server, R"({"cmd":"frames","count":2})")["frame"], 2) << "a good count still runs";
    Engine::Reset();
}

TEST(AutomationServerTest, DeeplyNestedLineAnswersAnErrorAndTheSessionGoesOn) {
    AutomationServer server;
    for (const std::size_t depth : {std::size_t{65}, std::size_t{100'000}}) {
        // The object around the id adds a level: 65 brackets make 66 levels and are refused, while
        // the 63 brackets further down make 64 and pass. The depth of 100,000 is there for code
        // that recurses once per level and could run out of stack.
        const std::string line = R"({"cmd":"scenes","id":)" + std::string(depth, '[') + std::string(depth, ']') + "}";
        const auto answer = Answer(server, line);
        EXPECT_EQ(answer["ok"], false) << depth;
        EXPECT_NE(answer.value("error", std::string()).find("nested"), std::string::npos) << answer.dump();
        // An answer normally repeats the id, but here the id is the nested value itself, so the
        // error comes back without one.
        EXPECT_FALSE(answer.contains("id"));
    }
    const std::string shallow = R"({"cmd":"scenes","id":)" + std::string(63, '[') + std::string(63, ']') + "}";
    EXPECT_EQ(Answer(server, shallow)["ok"], true) << "nesting up to the limit is accepted";
}

TEST(AutomationServerTest, TheClockSetRunsOnWithTheFrames) {
    Engine::Reset();
    Time::SetFixedStep(1.0 / 60.0);
    AutomationServer server;
    EXPECT_EQ(Answer(server, R"({"cmd":"device","clock":"2026-12-31T23:59:59"})")["ok"], true);
    EXPECT_EQ(LocalClock::Now().DateText(), "2026-12-31");
    // 60 frames of 1/60 s make one second, which takes 23:59:59 over the end of the minute, hour,
    // day, month and year at once.
    Answer(server, R"({"cmd":"frames","count":60})");
    EXPECT_EQ(LocalClock::Now(), (LocalDateTime{2027, 1, 1, 0, 0, 0}));
    // The clock and the device overrides are reset separately from the engine, otherwise later
    // tests would run at the start of 2027.
    LocalClock::Reset();
    DeviceOverrides::Reset();
    Engine::Reset();
}

TEST(AutomationServerTest, DeviceAnswersWhatWasOpenedAndStarted) {
    DeviceOverrides::Reset();
    AutomationServer server;
    // Naming the application as installed comes first, since the launch below is expected to
    // succeed. With nothing opened yet, both lists are answered as empty arrays rather than left
    // out.
    const auto first = Answer(server, R"({"cmd":"device","installed":["com.example.launcher"]})");
    EXPECT_EQ(first["openedAddresses"], nlohmann::json::array());
    EXPECT_EQ(first["launchedApplications"], nlohmann::json::array());

    ASSERT_TRUE(Device::OpenApplication("com.example.launcher", "Songs?Login"));
    ASSERT_TRUE(Device::OpenUrl("market://details?id=x"));
    // A device command without members changes nothing and just reports.
    const auto after = Answer(server, R"({"cmd":"device"})");
    EXPECT_EQ(after["openedAddresses"], nlohmann::json::array({"market://details?id=x"}));
    EXPECT_EQ(after["launchedApplications"],
              nlohmann::json::parse(R"([{"identification":"com.example.launcher","argument":"Songs?Login"}])"));
    DeviceOverrides::Reset();
}

// A script puts the numbers it needs in front of the application (the kid lock's, say), or seeds
// the stream for a run it can repeat.
TEST(AutomationServerTest, RandomQueuesTheNextDrawsOrSeedsTheStream) {
    AutomationServer server;
    EXPECT_EQ(Answer(server, R"({"cmd":"random","draws":[4,0,7]})")["ok"], true);
    // The queued numbers come out in the order given. All three lie inside the range asked for, so
    // they can be compared as they are.
    EXPECT_EQ(Random::Range(0, 10), 4);
    EXPECT_EQ(Random::Range(0, 10), 0);
    EXPECT_EQ(Random::Range(0, 10), 7);
    EXPECT_EQ(Answer(server, R"({"cmd":"random","seed":99})")["ok"], true);
    // The three queued draws are used up by now, so this number comes from the seeded stream. The
    // wide range makes an equal second number by mere chance very unlikely.
    const int first = Random::Range(0, 1000000);
    Answer(server, R"({"cmd":"random","seed":99})");
    EXPECT_EQ(Random::Range(0, 1000000), first) << "one seed, one stream";
}

namespace {
// Ready once a real-time event has happened (as an answer arriving over the network would).
class WallClockFlag : public Component {
public:
    // Real time rather than engine time, because with a fixed step the engine's time follows the
    // number of frames run, not the time that passed. Left unset, it lies at the clock's epoch and
    // the flag is ready at once.
    std::chrono::steady_clock::time_point readyAt;
    // The key written here is the one a waitState command names as its member, and the same object
    // comes back as the answer's state.
    void Describe(nlohmann::ordered_json& out) const override {
        out["ready"] = std::chrono::steady_clock::now() >= readyAt;
    }
};
}  // namespace

TEST(AutomationServerTest, WaitStateRunsFramesInRealTimeUntilAComponentReportsTheValue) {
    Engine::Reset();
    Time::SetFixedStep(1.0 / 60.0);
    auto& holder = SceneObject::Create("Holder");
    SceneObject::Create("Inner", &holder).AddComponent<WallClockFlag>().readyAt =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    AutomationServer server;

    const auto reached = Answer(server, R"({"cmd":"waitState","path":"Holder/Inner","kind":"WallClockFlag","member":"ready","value":true,"seconds":20})");
    ASSERT_EQ(reached["ok"], true) << reached.dump();
    EXPECT_EQ(reached["state"]["ready"], true);
    // The flag stays false for the first 200 ms, so the wait can only have succeeded by running
    // frames meanwhile.
    EXPECT_GT(reached["frame"].get<int>(), 1);

    const auto anywhere = Answer(server, R"({"cmd":"waitState","kind":"WallClockFlag","seconds":1})");
    EXPECT_EQ(anywhere["ok"], true) << "no member: the kind is enough";
    // Holder itself has no such component. It is found on Inner, one level down.
    const auto below = Answer(server, R"({"cmd":"waitState","path":"Holder","kind":"WallClockFlag","seconds":1})");
    EXPECT_EQ(below["ok"], true) << "a path names the object or any below it";

    // The flag is already true and stays so, which makes waiting for false run out of time.
    // 'Inner' alone fails because a path starts at a root object. The last three are wrong in
    // their arguments: no kind, a negative time and a time given as text. The 0.2 s limits keep
    // the real waiting short.
    const struct {
        const char* line;
        const char* named;
    } failing[] = {
        {R"({"cmd":"waitState","kind":"WallClockFlag","member":"ready","value":false,"seconds":0.2})", "ready"},
        {R"({"cmd":"waitState","path":"Inner","kind":"WallClockFlag","seconds":0.2})", "'Inner'"},
        {R"({"cmd":"waitState","kind":"Nothing","seconds":0.2})", "Nothing"},
        {R"({"cmd":"waitState","member":"ready","value":true})", "kind"},
        {R"({"cmd":"waitState","kind":"WallClockFlag","seconds":-1})", "seconds"},
        {R"({"cmd":"waitState","kind":"WallClockFlag","seconds":"5"})", "seconds"},
    };
    for (const auto& c : failing) {
        const auto answer = Answer(server, c.line);
        EXPECT_EQ(answer["ok"], false) << c.line;
        EXPECT_NE(answer.value("error", std::string()).find(c.named), std::string::npos) << answer.dump();
    }
    Engine::Reset();
}

// The null output keeps what it plays while recording: each separate sound is counted, overlapping
// ones are one, and nothing is kept before recording starts or after it stops.
TEST(AutomationServerTest, SoundReportsWhatTheNullOutputPlayedSinceTheLastAsking) {
    Engine::Reset();
    Time::SetFixedStep(1.0 / 60.0);
    AudioOutput::Close();
    AutomationServer server;
    auto& source = SceneObject::Create("Speaker").AddComponent<AudioSource>();
    // Leaves the clicks played below as the only sounds from this source.
    source.playOnAwake = false;
    const auto click = GeneratedSounds::Click();
    source.PlayOneShot(click);
    Engine::RunFrames(10);
    auto sound = Answer(server, R"({"cmd":"sound","record":true})");
    ASSERT_EQ(sound["ok"], true) << sound.dump();
    EXPECT_EQ(sound["seconds"], 0.0) << "nothing kept before recording";
    EXPECT_EQ(sound["recording"], true);

    Engine::RunFrames(10);
    // Asking also starts a new count: these ten quiet frames are handed out here and do not show
    // up in the next answer.
    EXPECT_EQ(Answer(server, R"({"cmd":"sound"})")["sounds"], 0) << "quiet";
    source.PlayOneShot(click);
    source.PlayOneShot(click);  // together: one sound
    // 12 frames are 0.2 s, enough for the click to die away so that the next one counts as a
    // separate sound.
    Engine::RunFrames(12);
    source.PlayOneShot(click);
    Engine::RunFrames(12);
    // The command that stops recording still reports what was kept up to then.
    sound = Answer(server, R"({"cmd":"sound","record":false})");
    EXPECT_EQ(sound["sounds"], 2);
    EXPECT_GT(sound["peak"].get<double>(), 0.3);
    // Only the 12 + 12 frames since the last asking count, so 24/60 = 0.4 s.
    EXPECT_NEAR(sound["seconds"].get<double>(), 24 / 60.0, 0.01);
    EXPECT_EQ(sound["recording"], false);
    source.PlayOneShot(click);
    Engine::RunFrames(12);
    EXPECT_EQ(Answer(server, R"({"cmd":"sound"})")["seconds"], 0.0) << "stopped";
    Engine::Reset();
}
