#pragma once
// The control protocol for end-to-end tests and scripting: one JSON command per line in, one JSON
// answer per line out. Frames run only inside commands, so a script sees a deterministic run.
// Commands are registered by name; the engine registers its own, the application adds more.
// See docs/automation.md.

#include "engine/core/Result.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <iosfwd>
#include <map>
#include <string>

class SceneObject;

class AutomationServer {
public:
    using Json = nlohmann::ordered_json;
    using Handler = std::function<Result<Json>(const Json& command)>;

    AutomationServer();

    void Register(const std::string& name, Handler handler);
    // Answers one line; never throws. A malformed line answers an error object.
    std::string HandleLine(const std::string& line);
    // Reads commands until end of input or until a command asks to stop.
    void Serve(std::istream& in, std::ostream& out);
    bool StopRequested() const { return stopRequested; }
    void RequestStop() { stopRequested = true; }

    // An object by path: names joined by "/" from a root object of any loaded scene (searched in
    // load order, then the survivors); "\/" stands for a "/" inside a name and "\\" for "\".
    static SceneObject* FindByPath(const std::string& path);
    static Json DumpTree();

private:
    void RegisterEngineCommands();

    std::map<std::string, Handler> handlers;
    bool stopRequested = false;
};
