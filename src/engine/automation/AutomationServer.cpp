/*
 * Takes one JSON command per input line and answers each with one JSON line. Serve reads the
 * lines, HandleLine parses them and looks "cmd" up in the handler table, and the handler's result
 * is merged into the reply beside "ok" and the echoed "id". Handlers run to completion on the
 * calling thread and step the engine themselves, so the program under control stands still while
 * Serve waits for input. The helpers before the class turn scenes, components and captured sound
 * into JSON, and resolve the slash-separated paths by which commands name objects.
 */
#include "engine/automation/AutomationServer.h"

#include "engine/automation/PointerActions.h"
#include "engine/core/Engine.h"
#include "engine/core/Input.h"
#include "engine/core/JsonReader.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/media/AudioOutput.h"
#include "engine/platform/DeviceOverrides.h"
#include "engine/platform/LocalClock.h"
#include "engine/platform/Display.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <istream>
#include <limits>
#include <optional>
#include <ostream>
#include <thread>
#include <vector>

namespace {
using Json = AutomationServer::Json;

// Under the fixed step a frame is 1/60 s of the run's time, however fast it runs. Under the wall
// clock a frame counted by a command takes 1/60 s of real time, so counts and limits in frames mean
// the same span in both runs.
void RunCountedFrame() {
    // Taken before the frame, so the frame's own work counts towards its 16,667 µs: a 5 ms frame
    // is followed by about 11.7 ms of sleep, and one that took 20 ms by none.
    const auto begin = std::chrono::steady_clock::now();
    Engine::RunFrame();
    if (!Time::FixedStep()) std::this_thread::sleep_until(begin + std::chrono::microseconds(16'667));
}

// Tests before each frame and once more after the last one. A condition that already holds costs
// no frame, a limit of 0 only looks at the present state, and a limit of 3 allows three frames and
// four tests.
bool RunCountedFramesUntil(const std::function<bool()>& reached, int limit) {
    for (int i = 0; i < limit; ++i) {
        if (reached()) return true;
        RunCountedFrame();
    }
    return reached();
}

// Splits at slashes that no backslash precedes: a\/b/c gives "a/b" and "c". The list starts with
// one empty part, so it is never empty and callers may take front() even for an empty path.
std::vector<std::string> SplitPath(const std::string& path) {
    std::vector<std::string> parts(1);
    for (std::size_t i = 0; i < path.size(); ++i) {
        const char c = path[i];
        // The escaped character is taken literally, whatever it is. A backslash at the very end
        // has nothing to escape and is kept as part of the name.
        if (c == '\\' && i + 1 < path.size()) {
            parts.back() += path[++i];
        } else if (c == '/') {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    return parts;
}

// The reverse of SplitPath for one name. Paths in a tree dump are built with it, so a name holding
// a slash still splits back into a single part.
std::string EscapeName(const std::string& name) {
    std::string escaped;
    for (char c : name) {
        if (c == '/' || c == '\\') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

// The first live child of that name wins; later siblings with the same name cannot be reached by
// path.
SceneObject* FindChild(const SceneObject& parent, const std::string& name) {
    for (const auto& child : parent.Children())
        if (!child->IsDestroyed() && child->name == name) return child.get();
    return nullptr;
}

// Recurses through the live children. `path` arrives already escaped, and each level appends its
// own escaped name.
Json DumpObject(const SceneObject& object, const std::string& path) {
    Json node;
    node["name"] = object.name;
    node["path"] = path;
    node["active"] = object.IsActiveInHierarchy();
    node["activeSelf"] = object.IsActiveSelf();
    Json components = Json::array();
    for (const auto& component : object.Components()) {
        if (component->IsDestroyed()) continue;
        Json entry;
        entry["kind"] = component->KindName();
        // Written only when false, as "children" is only when there are some: a reader must take a
        // missing "enabled" as true and missing "children" as none.
        if (!component->IsEnabled()) entry["enabled"] = false;
        component->Describe(entry);
        components.push_back(std::move(entry));
    }
    node["components"] = std::move(components);
    Json children = Json::array();
    for (const auto& child : object.Children())
        if (!child->IsDestroyed()) children.push_back(DumpObject(*child, path + "/" + EscapeName(child->name)));
    if (!children.empty()) node["children"] = std::move(children);
    return node;
}

// Names match exactly, case included. "Back" and "Escape" are the same key.
std::optional<KeyCode> KeyFromName(const std::string& name) {
    static const std::map<std::string, KeyCode> keys{
        {"Escape", KeyCode::Escape},       {"Back", KeyCode::Escape},         {"Return", KeyCode::Return},
        {"Space", KeyCode::Space},         {"Backspace", KeyCode::Backspace}, {"Tab", KeyCode::Tab},
        {"LeftArrow", KeyCode::LeftArrow}, {"RightArrow", KeyCode::RightArrow}, {"UpArrow", KeyCode::UpArrow},
        {"DownArrow", KeyCode::DownArrow}, {"Home", KeyCode::Home},           {"End", KeyCode::End},
        {"Delete", KeyCode::Delete},       {"F11", KeyCode::F11},
    };
    auto it = keys.find(name);
    if (it == keys.end()) return std::nullopt;
    return it->second;
}

// An unknown word gives nullopt, not a default, so the device command can refuse it before it
// changes anything.
std::optional<NetworkReachability> ReachabilityFromName(const std::string& name) {
    if (name == "none") return NetworkReachability::NotReachable;
    if (name == "carrier") return NetworkReachability::ReachableViaCarrierDataNetwork;
    if (name == "local") return NetworkReachability::ReachableViaLocalAreaNetwork;
    return std::nullopt;
}

// Frame counts and limits are ints.
constexpr int maxFrames = std::numeric_limits<int>::max();

Json SceneAnswer() {
    Json answer;
    answer["frame"] = Time::FrameCount();
    Scene* active = SceneManager::ActiveScene();
    // An empty name means that no scene is active.
    answer["active"] = active ? active->Name() : "";
    Json loaded = Json::array();
    for (Scene* scene : SceneManager::AllScenes())
        if (scene->IsLoaded()) loaded.push_back(scene->Name());
    answer["loaded"] = std::move(loaded);
    return answer;
}

// The described state of the first component of that kind, on the object or anywhere below it,
// whose member holds the value (any state of that kind when no member is asked for).
std::optional<Json> FindState(const SceneObject& object, const std::string& kind, const std::string& member,
                              const Json& value) {
    // The object's own components come before its children, depth first, so the match nearest the
    // start of the tree is the one returned.
    for (const auto& component : object.Components()) {
        if (component->IsDestroyed() || component->KindName() != kind) continue;
        Json state;
        component->Describe(state);
        if (member.empty()) return state;
        const auto found = state.find(member);
        // A component of the right kind with another value does not end the search. The comparison
        // is JSON equality: 1 equals 1.0, but not the string "1".
        if (found != state.end() && *found == value) return state;
    }
    for (const auto& child : object.Children())
        if (!child->IsDestroyed())
            if (auto state = FindState(*child, kind, member, value)) return state;
    return std::nullopt;
}

// Takes scenes in SceneManager's order and, unlike DumpTree, does not skip those that are not
// loaded.
std::optional<Json> FindStateAnywhere(const std::string& kind, const std::string& member, const Json& value) {
    for (Scene* scene : SceneManager::AllScenes())
        for (const auto& root : scene->Roots())
            if (!root->IsDestroyed())
                if (auto state = FindState(*root, kind, member, value)) return state;
    return std::nullopt;
}

// Whether the sound command asked the null output to keep what it plays.
bool recording = false;

// What the null output played: the loudest sample, and how many separate sounds (a sound starts
// where the level rises above a whisper after 10 ms or more of quiet, or at the start).
Json SoundsIn(std::span<const float> interleaved) {
    constexpr float audible = 0.01f;
    // Ten milliseconds in sample frames, for example 480 at a rate of 48,000.
    constexpr int quietFrames = AudioClip::sampleRate / 100;
    float peak = 0;
    int sounds = 0;
    // Starts as if silence had come before, so a sound on the very first frame is counted.
    int quiet = quietFrames;
    // Steps by whole frames; samples left over at the end that do not fill every channel are
    // ignored.
    for (std::size_t frame = 0; frame + AudioClip::channels <= interleaved.size(); frame += AudioClip::channels) {
        float level = 0;
        for (int channel = 0; channel < AudioClip::channels; ++channel)
            level = std::max(level, std::fabs(interleaved[frame + static_cast<std::size_t>(channel)]));
        peak = std::max(peak, level);
        if (level < audible) {
            ++quiet;
            continue;
        }
        // Only a long enough silence separates two sounds. A wave dips under the threshold at each
        // zero crossing (every 5 ms in a 100 Hz tone), and such short dips must not split one
        // sound into many.
        if (quiet >= quietFrames) ++sounds;
        quiet = 0;
    }
    Json answer;
    answer["peak"] = peak;
    answer["sounds"] = sounds;
    // The integer division comes first and counts whole frames; only then is the count turned into
    // seconds.
    answer["seconds"] = static_cast<double>(interleaved.size() / AudioClip::channels) / AudioClip::sampleRate;
    return answer;
}

Json FrameAnswer() {
    Json answer;
    answer["frame"] = Time::FrameCount();
    return answer;
}
}  // namespace

AutomationServer::AutomationServer() { RegisterEngineCommands(); }

// Registering a name that is already taken replaces its handler, the engine's own commands
// included.
void AutomationServer::Register(const std::string& name, Handler handler) { handlers[name] = std::move(handler); }

// Tries every live root whose name is the first part, across all scenes, and moves on to the next
// one when the rest of the path fails below it. Below a root there is no such second try: of two
// children with the same name only the first is followed. Inactive objects are found too.
SceneObject* AutomationServer::FindByPath(const std::string& path) {
    const auto parts = SplitPath(path);
    for (Scene* scene : SceneManager::AllScenes()) {
        for (const auto& root : scene->Roots()) {
            if (root->IsDestroyed() || root->name != parts.front()) continue;
            SceneObject* current = root.get();
            // Stops at the first missing part, leaving `current` null; a path of one part skips
            // the loop and names the root itself.
            for (std::size_t i = 1; current && i < parts.size(); ++i) current = FindChild(*current, parts[i]);
            if (current) return current;
        }
    }
    return nullptr;
}

// Lists loaded scenes only. Each "path" can be handed back to FindByPath, which returns the first
// match when several objects share that path.
Json AutomationServer::DumpTree() {
    Json scenes = Json::array();
    for (Scene* scene : SceneManager::AllScenes()) {
        if (!scene->IsLoaded()) continue;
        Json entry;
        entry["scene"] = scene->Name();
        Json objects = Json::array();
        for (const auto& root : scene->Roots())
            if (!root->IsDestroyed()) objects.push_back(DumpObject(*root, EscapeName(root->name)));
        entry["objects"] = std::move(objects);
        scenes.push_back(std::move(entry));
    }
    Json answer;
    answer["frame"] = Time::FrameCount();
    answer["scenes"] = std::move(scenes);
    return answer;
}

// Values set before a JsonReader call are the defaults for optional fields. Only "quit" captures
// the server; the other handlers work through static functions and shared engine state.
void AutomationServer::RegisterEngineCommands() {
    // The reply comes only after the frames have run, so 600 frames keep the caller waiting about
    // ten seconds under the wall clock. A count of 0 just reports the present frame number.
    Register("frames", [](const Json& command) -> Result<Json> {
        int count = 1;
        if (auto read = JsonReader(command, "").Read("count", count, 0, maxFrames).Finish(); !read)
            return read.TakeFailure();
        for (int i = 0; i < count; ++i) RunCountedFrame();
        return FrameAnswer();
    });
    Register("waitActive", [](const Json& command) -> Result<Json> {
        std::string path;
        int limit = 600;
        if (auto read = JsonReader(command, "").Read("path", path).Read("limit", limit, 0, maxFrames).Finish(); !read)
            return read.TakeFailure();
        if (path.empty()) return Fail("missing \"path\"");
        const bool reached = RunCountedFramesUntil(
            [&] {
                // Looked up again for every test, because a frame may create, destroy or replace
                // the object and a pointer kept across frames could dangle. An object that does
                // not exist yet counts as not active, so the wait goes on.
                SceneObject* object = FindByPath(path);
                return object && object->IsActiveInHierarchy();
            },
            limit);
        if (!reached) return Fail("'" + path + "' not active after " + std::to_string(limit) + " frames");
        return FrameAnswer();
    });
    // Frames paced by the wall clock, so that work done in real time (transfers, another process)
    // can arrive while the frames run.
    Register("waitState", [](const Json& command) -> Result<Json> {
        std::string path, kind, member;
        double seconds = 30;
        if (auto read = JsonReader(command, "")
                            .Read("path", path)
                            .Read("kind", kind)
                            .Read("member", member)
                            .Read("seconds", seconds)
                            .Finish();
            !read)
            return read.TakeFailure();
        // Zero is refused and 3600, one hour, is still accepted.
        if (!(seconds > 0 && seconds <= 3600)) return Fail("\"seconds\" must be more than 0 and at most 3600");
        if (kind.empty()) return Fail("missing \"kind\"");
        // Taken straight from the command because it may be of any JSON type. When it is left out
        // it is null, and with a "member" given it then matches only a member described as null.
        const Json value = command.contains("value") ? command["value"] : Json();
        // Without a path every scene is searched. With one, the object is resolved afresh each
        // time, and its absence means "not yet", not an error.
        const auto find = [&]() -> std::optional<Json> {
            if (path.empty()) return FindStateAnywhere(kind, member, value);
            SceneObject* object = FindByPath(path);
            return object ? FindState(*object, kind, member, value) : std::nullopt;
        };
        // The steady clock keeps the limit right even if the system time is changed during the
        // wait.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        std::optional<Json> state = find();
        while (!state) {
            // Reached only after a search has failed, so a state found by the last search succeeds
            // even if the deadline has passed by then.
            if (std::chrono::steady_clock::now() >= deadline) {
                std::string what = kind + (member.empty() ? "" : " with " + member + " = " + value.dump());
                return Fail(what + (path.empty() ? "" : " at '" + path + "'") + " not there after " +
                            std::to_string(seconds) + " s");
            }
            // Uses the plain frame, not the counted one: the limit here is real time. Under the
            // fixed step each of these frames still advances the run by 1/60 s, so how far the run
            // gets before the state appears depends on the machine's speed.
            Engine::RunFrame();
            // Gives other threads and processes time to do the work being waited for, instead of
            // spinning.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            state = find();
        }
        Json answer = FrameAnswer();
        answer["state"] = std::move(*state);
        return answer;
    });
    Register("tree", [](const Json&) -> Result<Json> { return DumpTree(); });
    Register("scenes", [](const Json&) -> Result<Json> { return SceneAnswer(); });
    Register("waitScene", [](const Json& command) -> Result<Json> {
        std::string name;
        int limit = 600;
        if (auto read = JsonReader(command, "").Read("name", name).Read("limit", limit, 0, maxFrames).Finish(); !read)
            return read.TakeFailure();
        if (name.empty()) return Fail("missing \"name\"");
        // Waits for the scene to be the active one; being loaded beside another active scene is
        // not enough.
        const bool reached = RunCountedFramesUntil(
            [&] {
                Scene* active = SceneManager::ActiveScene();
                return active && active->Name() == name;
            },
            limit);
        if (!reached) return Fail("scene '" + name + "' not active after " + std::to_string(limit) + " frames");
        return SceneAnswer();
    });
    Register("key", [](const Json& command) -> Result<Json> {
        std::string name;
        std::string action = "tap";
        if (auto read = JsonReader(command, "").Read("key", name).Read("action", action).Finish(); !read)
            return read.TakeFailure();
        const auto key = KeyFromName(name);
        if (!key) return Fail("unknown key '" + name + "'");
        if (action != "press" && action != "release" && action != "tap")
            return Fail("action must be press, release or tap");
        if (action == "press" || action == "tap") Input::PressKey(*key);
        // A tap needs a frame between press and release, or code that looks at the keys once a
        // frame could miss it; the second frame lets the release be seen before the reply. A lone
        // press or release runs no frame and is left for a later command to play out.
        if (action == "tap") {
            Engine::RunFrame();
            Input::ReleaseKey(*key);
            Engine::RunFrame();
        } else if (action == "release") {
            Input::ReleaseKey(*key);
        }
        return FrameAnswer();
    });
    Register("device", [](const Json& command) -> Result<Json> {
        std::string reachability;
        std::int64_t freeMegabytes = 0;
        std::vector<std::string> installed;
        std::string clock;
        if (auto read = JsonReader(command, "")
                            .Read("reachability", reachability)
                            .Read("freeMegabytes", freeMegabytes)
                            .Read("installed", installed)
                            .Read("clock", clock)
                            .Finish();
            !read)
            return read.TakeFailure();
        // Tells a field that was given from one left out or null, which the variables cannot:
        // "freeMegabytes" 0 is a real setting, while leaving it out must keep the present one.
        const auto given = [&](const char* name) {
            const auto member = command.find(name);
            return member != command.end() && !member->is_null();
        };
        // The network and the clock are both checked before the first override is set, so a
        // command refused for either changes nothing.
        std::optional<NetworkReachability> network;
        if (given("reachability")) {
            network = ReachabilityFromName(reachability);
            if (!network) return Fail("reachability must be none, carrier or local");
        }
        std::optional<LocalDateTime> moment;
        if (given("clock")) {
            moment = LocalClock::Parse(clock);
            if (!moment) return Fail("\"clock\" must be a local time YYYY-MM-DDTHH:MM[:SS]");
        }
        // Reached by every accepted command, so one with no fields also turns the overrides on,
        // and then serves to read what was opened and launched.
        DeviceOverrides::Enable();
        if (network) DeviceOverrides::SetReachability(*network);
        if (given("freeMegabytes")) DeviceOverrides::SetFreeMegabytes(freeMegabytes);
        if (given("installed")) DeviceOverrides::SetInstalledApplications(installed);
        if (moment) LocalClock::Set(*moment);
        Json answer;
        answer["openedAddresses"] = DeviceOverrides::OpenedAddresses();
        // Set first so that no launches gives an empty list rather than a missing member.
        answer["launchedApplications"] = Json::array();
        for (const auto& start : DeviceOverrides::LaunchedApplications())
            answer["launchedApplications"].push_back({{"identification", start.identification}, {"argument", start.argument}});
        return answer;
    });
    Register("sound", [](const Json& command) -> Result<Json> {
        bool record = false;
        if (auto read = JsonReader(command, "").Read("record", record).Finish(); !read) return read.TakeFailure();
        AudioMixer& mixer = AudioOutput::Mixer();
        // Refused before anything is read or cleared, so the mixer is left as it was.
        if (mixer.Output() != AudioOutputKind::Null) return Fail("the sound is recorded from the null output only (headless)");
        // What was captured is measured and cleared before the mode changes, so a reply covers the
        // time since the previous sound command. Send "record" true, run frames, then send
        // "record" false: the second reply describes those frames.
        Json answer = SoundsIn(mixer.Captured());
        mixer.ClearCaptured();
        // Without the field the capture mode stays, so a bare command reads a running recording
        // piece by piece.
        if (command.contains("record")) {
            mixer.SetCapture(record);
            recording = record;
        }
        answer["recording"] = recording;
        return answer;
    });
    Register("random", [](const Json& command) -> Result<Json> {
        std::uint32_t seed = 0;
        std::vector<int> draws;
        if (auto read = JsonReader(command, "").Read("seed", seed).Read("draws", draws).Finish(); !read)
            return read.TakeFailure();
        // Seeding drops queued numbers, so the seed goes first.
        if (command.contains("seed")) Random::Seed(seed);
        // Each field acts only when present, so a seed of 0 is a real seed, and a command with
        // neither leaves the generator alone.
        if (command.contains("draws")) Random::QueueDraws(std::move(draws));
        return Json::object();
    });
    Register("click", [](const Json& command) -> Result<Json> {
        std::string path;
        if (auto read = JsonReader(command, "").Read("path", path).Finish(); !read) return read.TakeFailure();
        if (path.empty()) return Fail("missing \"path\"");
        if (auto status = PointerActions::Click(path); !status) return status.TakeFailure();
        // Read after the action, so the number takes in any frames the click itself ran.
        return FrameAnswer();
    });
    Register("drag", [](const Json& command) -> Result<Json> {
        std::string path;
        float dx = 0, dy = 0;
        // At least one frame is required here, unlike the waiting commands, which accept 0.
        int frames = 10;
        if (auto read = JsonReader(command, "")
                            .Read("path", path)
                            .Read("dx", dx)
                            .Read("dy", dy)
                            .Read("frames", frames, 1, maxFrames)
                            .Finish();
            !read)
            return read.TakeFailure();
        if (path.empty()) return Fail("missing \"path\"");
        if (auto status = PointerActions::Drag(path, dx, dy, frames); !status) return status.TakeFailure();
        return FrameAnswer();
    });
    Register("wheel", [](const Json& command) -> Result<Json> {
        std::string path;
        float dx = 0, dy = 0;
        if (auto read = JsonReader(command, "").Read("path", path).Read("dx", dx).Read("dy", dy).Finish(); !read)
            return read.TakeFailure();
        if (path.empty()) return Fail("missing \"path\"");
        if (auto status = PointerActions::Wheel(path, dx, dy); !status) return status.TakeFailure();
        return FrameAnswer();
    });
    Register("type", [](const Json& command) -> Result<Json> {
        std::string path, text;
        if (auto read = JsonReader(command, "").Read("path", path).Read("text", text).Finish(); !read)
            return read.TakeFailure();
        // Only the path is required; a missing "text" is passed on as an empty string.
        if (path.empty()) return Fail("missing \"path\"");
        if (auto status = PointerActions::Type(path, text); !status) return status.TakeFailure();
        return FrameAnswer();
    });
    Register("screenshot", [](const Json& command) -> Result<Json> {
        std::string file;
        if (auto read = JsonReader(command, "").Read("file", file).Finish(); !read) return read.TakeFailure();
        if (file.empty()) return Fail("missing \"file\"");
        if (auto status = PointerActions::Screenshot(file); !status) return status.TakeFailure();
        Json answer;
        answer["file"] = file;
        return answer;
    });
    Register("quit", [this](const Json&) -> Result<Json> {
        // The reply to this command is still written, since Serve looks at its stop flag only
        // before it reads the next line.
        RequestStop();
        return Json::object();
    });
}

namespace {
// Object names come from content; a name that is not valid UTF-8 is shown with replacement marks
// rather than ending the session.
std::string Text(const Json& answer) { return answer.dump(-1, ' ', false, Json::error_handler_t::replace); }

// Commands are a few levels deep. Copying and printing a JSON value recurse once per level, so a
// line nested 100,000 levels deep would overflow the stack when its "id" is echoed: such a line is
// refused while it is parsed (the parser itself keeps its levels on the heap).
constexpr int maxNesting = 64;

// Turns a line into a command object or a failure, without throwing on bad syntax.
Result<Json> ParseCommand(const std::string& line) {
    bool tooDeep = false;
    const Json::parser_callback_t limitNesting = [&tooDeep](int depth, Json::parse_event_t event, Json&) {
        const bool opens = event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
        // Depth counts from 0 at the outermost value, so 64 nested levels pass and the 65th is
        // refused.
        if (opens && depth >= maxNesting) tooDeep = true;
        // From the first level too deep on, every value is dropped as it is parsed, so the deep
        // tree is never built.
        return !tooDeep;
    };
    // The last argument turns exceptions off: a syntax error yields a discarded value, tested
    // below.
    Json command = Json::parse(line, limitNesting, false);
    // Tested first, because dropping values also spoils the result, which would otherwise be
    // reported as "not a JSON object".
    if (tooDeep) return Fail("nested deeper than " + std::to_string(maxNesting) + " levels");
    if (command.is_discarded() || !command.is_object()) return Fail("not a JSON object");
    return command;
}
}  // namespace

// Every failure handled here becomes a reply with "ok" false and an "error" text, so one bad
// command does not end the session.
std::string AutomationServer::HandleLine(const std::string& line) {
    Json answer;
    const Result<Json> parsed = ParseCommand(line);
    if (!parsed) {
        answer["ok"] = false;
        answer["error"] = parsed.Error();
        return Text(answer);
    }
    const Json& command = parsed.Value();
    // Copied before the command is checked further, so the errors below carry it and the caller
    // can match them to a request. A line that fails to parse is answered without one.
    if (command.contains("id")) answer["id"] = command["id"];
    const auto name = command.find("cmd");
    if (name == command.end() || !name->is_string()) {
        answer["ok"] = false;
        answer["error"] = "missing \"cmd\"";
        return Text(answer);
    }
    const auto handler = handlers.find(name->get<std::string>());
    if (handler == handlers.end()) {
        answer["ok"] = false;
        answer["error"] = "unknown command '" + name->get<std::string>() + "'";
        return Text(answer);
    }
    // A placeholder, since the result must outlive the try block; either the handler's answer or
    // the catch below replaces it.
    Result<Json> result = Fail("");
    try {
        result = handler->second(command);
    } catch (const std::exception& e) {
        // A field of the wrong type in the command (nlohmann's type errors) is the caller's fault.
        result = Fail(std::string("bad command: ") + e.what());
    }
    if (!result) {
        answer["ok"] = false;
        answer["error"] = result.Error();
        return Text(answer);
    }
    answer["ok"] = true;
    // The handler's members land beside "ok" and "id" at the top level and overwrite members of
    // the same name, so a handler must answer with an object that uses neither name.
    for (auto& [key, value] : result.Value().items()) answer[key] = value;
    return Text(answer);
}

void AutomationServer::Serve(std::istream& in, std::ostream& out) {
    std::string line;
    // The stop flag is tested before the read, so after "quit" the loop ends without waiting for
    // another line. The end of the input ends it too.
    while (!stopRequested && std::getline(in, line)) {
        // Blank lines, including the lone carriage return of an empty CRLF line, get no reply; a
        // caller that counts replies must not count them.
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        // Flushed for each reply: a caller that waits for the answer before sending its next
        // command would otherwise wait forever on a buffered line.
        out << HandleLine(line) << '\n' << std::flush;
    }
}
