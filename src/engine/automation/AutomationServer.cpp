#include "engine/automation/AutomationServer.h"

#include "engine/automation/PointerActions.h"
#include "engine/core/Engine.h"
#include "engine/core/Input.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/platform/DeviceOverrides.h"
#include "engine/platform/Display.h"

#include <istream>
#include <ostream>
#include <vector>

namespace {
using Json = AutomationServer::Json;

std::vector<std::string> SplitPath(const std::string& path) {
    std::vector<std::string> parts(1);
    for (std::size_t i = 0; i < path.size(); ++i) {
        const char c = path[i];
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

std::string EscapeName(const std::string& name) {
    std::string escaped;
    for (char c : name) {
        if (c == '/' || c == '\\') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

SceneObject* FindChild(const SceneObject& parent, const std::string& name) {
    for (const auto& child : parent.Children())
        if (!child->IsDestroyed() && child->name == name) return child.get();
    return nullptr;
}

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

std::optional<KeyCode> KeyFromName(const std::string& name) {
    static const std::map<std::string, KeyCode> keys{
        {"Escape", KeyCode::Escape},       {"Back", KeyCode::Escape},         {"Return", KeyCode::Return},
        {"Space", KeyCode::Space},         {"Backspace", KeyCode::Backspace}, {"Tab", KeyCode::Tab},
        {"LeftArrow", KeyCode::LeftArrow}, {"RightArrow", KeyCode::RightArrow}, {"UpArrow", KeyCode::UpArrow},
        {"DownArrow", KeyCode::DownArrow}, {"Home", KeyCode::Home},           {"End", KeyCode::End},
        {"Delete", KeyCode::Delete},
    };
    auto it = keys.find(name);
    if (it == keys.end()) return std::nullopt;
    return it->second;
}

Json SceneAnswer() {
    Json answer;
    answer["frame"] = Time::FrameCount();
    Scene* active = SceneManager::ActiveScene();
    answer["active"] = active ? active->Name() : "";
    Json loaded = Json::array();
    for (Scene* scene : SceneManager::AllScenes())
        if (scene->IsLoaded()) loaded.push_back(scene->Name());
    answer["loaded"] = std::move(loaded);
    return answer;
}

Json FrameAnswer() {
    Json answer;
    answer["frame"] = Time::FrameCount();
    return answer;
}
}  // namespace

AutomationServer::AutomationServer() { RegisterEngineCommands(); }

void AutomationServer::Register(const std::string& name, Handler handler) { handlers[name] = std::move(handler); }

SceneObject* AutomationServer::FindByPath(const std::string& path) {
    const auto parts = SplitPath(path);
    for (Scene* scene : SceneManager::AllScenes()) {
        for (const auto& root : scene->Roots()) {
            if (root->IsDestroyed() || root->name != parts.front()) continue;
            SceneObject* current = root.get();
            for (std::size_t i = 1; current && i < parts.size(); ++i) current = FindChild(*current, parts[i]);
            if (current) return current;
        }
    }
    return nullptr;
}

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

void AutomationServer::RegisterEngineCommands() {
    Register("frames", [](const Json& command) -> Result<Json> {
        const int count = command.value("count", 1);
        if (count < 0) return Fail("count must not be negative");
        Engine::RunFrames(count);
        return FrameAnswer();
    });
    Register("waitActive", [](const Json& command) -> Result<Json> {
        const std::string path = command.value("path", std::string());
        const int limit = command.value("limit", 600);
        if (path.empty()) return Fail("missing \"path\"");
        const bool reached = Engine::RunUntil(
            [&] {
                SceneObject* object = FindByPath(path);
                return object && object->IsActiveInHierarchy();
            },
            limit);
        if (!reached) return Fail("'" + path + "' not active after " + std::to_string(limit) + " frames");
        return FrameAnswer();
    });
    Register("tree", [](const Json&) -> Result<Json> { return DumpTree(); });
    Register("scenes", [](const Json&) -> Result<Json> { return SceneAnswer(); });
    Register("waitScene", [](const Json& command) -> Result<Json> {
        const std::string name = command.value("name", std::string());
        const int limit = command.value("limit", 600);
        if (name.empty()) return Fail("missing \"name\"");
        const bool reached = Engine::RunUntil(
            [&] {
                Scene* active = SceneManager::ActiveScene();
                return active && active->Name() == name;
            },
            limit);
        if (!reached) return Fail("scene '" + name + "' not active after " + std::to_string(limit) + " frames");
        return SceneAnswer();
    });
    Register("key", [](const Json& command) -> Result<Json> {
        const std::string name = command.value("key", std::string());
        const auto key = KeyFromName(name);
        if (!key) return Fail("unknown key '" + name + "'");
        const std::string action = command.value("action", std::string("tap"));
        if (action == "press" || action == "tap") Input::PressKey(*key);
        if (action == "tap") {
            Engine::RunFrame();
            Input::ReleaseKey(*key);
            Engine::RunFrame();
        } else if (action == "release") {
            Input::ReleaseKey(*key);
        } else if (action != "press") {
            return Fail("action must be press, release or tap");
        }
        return FrameAnswer();
    });
    Register("device", [](const Json& command) -> Result<Json> {
        DeviceOverrides::Enable();
        if (command.contains("reachability")) {
            const std::string value = command["reachability"].get<std::string>();
            if (value == "none")
                DeviceOverrides::SetReachability(NetworkReachability::NotReachable);
            else if (value == "carrier")
                DeviceOverrides::SetReachability(NetworkReachability::ReachableViaCarrierDataNetwork);
            else if (value == "local")
                DeviceOverrides::SetReachability(NetworkReachability::ReachableViaLocalAreaNetwork);
            else
                return Fail("reachability must be none, carrier or local");
        }
        if (command.contains("freeMegabytes"))
            DeviceOverrides::SetFreeMegabytes(command["freeMegabytes"].get<std::int64_t>());
        if (command.contains("installed"))
            DeviceOverrides::SetInstalledApplications(command["installed"].get<std::vector<std::string>>());
        Json answer;
        answer["openedAddresses"] = DeviceOverrides::OpenedAddresses();
        answer["launchedApplications"] = Json::array();
        for (const auto& start : DeviceOverrides::LaunchedApplications())
            answer["launchedApplications"].push_back({{"identification", start.identification}, {"argument", start.argument}});
        return answer;
    });
    Register("click", [](const Json& command) -> Result<Json> {
        const std::string path = command.value("path", std::string());
        if (path.empty()) return Fail("missing \"path\"");
        if (auto status = PointerActions::Click(path); !status) return status.TakeFailure();
        return FrameAnswer();
    });
    Register("drag", [](const Json& command) -> Result<Json> {
        const std::string path = command.value("path", std::string());
        if (path.empty()) return Fail("missing \"path\"");
        const int frames = command.value("frames", 10);
        if (frames < 1) return Fail("frames must be at least 1");
        if (auto status = PointerActions::Drag(path, command.value("dx", 0.0f), command.value("dy", 0.0f), frames);
            !status)
            return status.TakeFailure();
        return FrameAnswer();
    });
    Register("type", [](const Json& command) -> Result<Json> {
        const std::string path = command.value("path", std::string());
        if (path.empty()) return Fail("missing \"path\"");
        if (auto status = PointerActions::Type(path, command.value("text", std::string())); !status)
            return status.TakeFailure();
        return FrameAnswer();
    });
    Register("screenshot", [](const Json& command) -> Result<Json> {
        const std::string file = command.value("file", std::string());
        if (file.empty()) return Fail("missing \"file\"");
        if (auto status = PointerActions::Screenshot(file); !status) return status.TakeFailure();
        Json answer;
        answer["file"] = file;
        return answer;
    });
    Register("quit", [this](const Json&) -> Result<Json> {
        RequestStop();
        return Json::object();
    });
}

namespace {
// Object names come from content; a name that is not valid UTF-8 is shown with replacement marks
// rather than ending the session.
std::string Text(const Json& answer) { return answer.dump(-1, ' ', false, Json::error_handler_t::replace); }
}  // namespace

std::string AutomationServer::HandleLine(const std::string& line) {
    Json answer;
    const Json command = Json::parse(line, nullptr, false);
    if (command.is_discarded() || !command.is_object()) {
        answer["ok"] = false;
        answer["error"] = "not a JSON object";
        return Text(answer);
    }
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
    for (auto& [key, value] : result.Value().items()) answer[key] = value;
    return Text(answer);
}

void AutomationServer::Serve(std::istream& in, std::ostream& out) {
    std::string line;
    while (!stopRequested && std::getline(in, line)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        out << HandleLine(line) << '\n' << std::flush;
    }
}
