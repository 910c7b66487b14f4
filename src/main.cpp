// songs: command line, backend choice and the frame loop.

#include "BuildSettings.h"
#include "app/SceneLevel.h"
#include "bundles/AssetbundleSettings.h"
#include "bundles/Resources.h"
#include "common/TextLanguage.h"
#include "engine/automation/AutomationServer.h"
#include "engine/core/AppIdentity.h"
#include "engine/core/Engine.h"
#include "engine/core/JsonReader.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/media/AudioOutput.h"
#include "engine/platform/ChildProcess.h"
#include "engine/platform/DesktopBridge.h"
#include "engine/platform/Device.h"
#include "engine/platform/PlatformLoop.h"
#include "engine/storage/ConfigFile.h"
#include "engine/storage/DataPaths.h"
#include "engine/storage/Preferences.h"
#include "launcher/LaunchAddress.h"
#include "launcher/LauncherMessage.h"
#include "net/WebRequestManager.h"
#include "scenes/SceneRegistry.h"

#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {
struct Options {
    bool headless = false;
    bool automation = false;
    bool fixedStep = false;
    bool wallClock = false;
    bool log = false;
    bool report = false;
    bool noServer = false;
    bool noWebMasterData = false;
    bool demo = false;
    std::optional<std::string> dataDir;
    std::optional<std::string> resources;
    std::optional<std::string> phase;
    std::optional<std::string> server;
    std::optional<std::string> contentServer;  // bundles and master data, from the settings file
    std::optional<std::string> launchMessage;
    std::optional<std::string> launchAddress;
    std::vector<std::string> installed;
    long frames = -1;
    bool fullScreen = false;
    bool windowed = false;
};

// The folder this program was installed to or built in; empty when it cannot be told.
std::filesystem::path ProgramFolder() {
    auto program = ChildProcess::OwnProgram();
    return program ? program.Value().parent_path() : std::filesystem::path();
}

// The first of the candidates that exists; empty when none does.
std::filesystem::path FirstExisting(std::initializer_list<std::filesystem::path> candidates) {
    std::error_code error;
    for (const auto& candidate : candidates)
        if (!candidate.empty() && std::filesystem::exists(candidate, error)) return candidate;
    return {};
}

// Installed: <prefix>/share/songs/resources beside <prefix>/bin. In the build folder: the built-in
// resources with the sample catalogue when it was built, else the hand-written ones.
std::filesystem::path DefaultResourcesFolder() {
    const auto folder = ProgramFolder();
    if (folder.empty()) return BuildSettings::SourceResourcesDir;
    const auto found = FirstExisting({folder.parent_path() / "share" / "songs" / "resources",
                                      folder.parent_path() / "resources-generated"});
    return found.empty() ? std::filesystem::path(BuildSettings::SourceResourcesDir) : found;
}

// One server for every phase, as the development server answers the same on its root and the
// phases' paths.
std::map<std::string, std::string> EveryPhaseOn(const std::string& server) {
    return {{"dev", server}, {"alpha", server + "/alpha"}, {"beta", server + "/beta"}, {"prod", server + "/prod"}};
}

// A songs:// address given instead of --launch-message carries the launcher's message. Either way a
// message the application cannot take is refused here, before anything else runs.
Status TakeLauncherMessage(Options& options) {
    if (options.launchAddress) {
        if (options.launchMessage) return Fail("give the launcher's message once");
        auto message = LaunchAddress::Message(*options.launchAddress);
        if (!message) return message.TakeFailure();
        options.launchMessage = message.Value();
    }
    if (options.launchMessage) return LauncherMessage::Check(*options.launchMessage);
    return {};
}

// One songs per user and data folder: a later start hands its message over and ends. Automation
// runs are driven by their script alone and take no part.
std::optional<int> HandOverToRunningInstance(const Options& options) {
    if (options.automation) return std::nullopt;
    auto role = DesktopBridge::ClaimInstance("songs", DataPaths::DataFolder(), options.launchMessage.value_or(""));
    if (!role) {
        Log::Notice("running alone: {}", role.Error());
        return std::nullopt;
    }
    switch (role.Value()) {
        case InstanceRole::Running: return std::nullopt;
        case InstanceRole::Forwarded: Log::Notice("handed the message to the songs already running"); return 0;
        case InstanceRole::Unanswered:
            Log::Notice("another songs runs on {} and did not take the message", DataPaths::DataFolder().string());
            return 1;
    }
    return std::nullopt;
}

bool IsServerAddress(const std::string& address) {
    const bool web = address.starts_with("http://") || address.starts_with("https://");
    return web && !address.ends_with("/");
}

// The person's settings file names the family server (and, when it is elsewhere, where bundles and
// master data come from). The command line wins over it; the demo ignores it. A line it cannot
// read is reported and skipped, so a typo never keeps the application from starting.
void ReadSettingsFile(Options& options) {
    auto path = ConfigFile::DefaultPath();
    if (!path) return;
    auto file = ConfigFile::Load(path.Value());
    if (!file) {
        std::cerr << "songs: " << file.Error() << std::endl;
        return;
    }
    for (const std::string& problem : file->Problems()) std::cerr << "songs: " << path->string() << ": " << problem << std::endl;
    for (const auto& [key, value] : file->Values()) {
        std::optional<std::string>* target = key == "server"           ? &options.server
                                             : key == "content-server" ? &options.contentServer
                                                                       : nullptr;
        if (!target) {
            std::cerr << "songs: " << path->string() << ": unknown setting \"" << key << "\" (server, content-server)" << std::endl;
        } else if (!IsServerAddress(value)) {
            std::cerr << "songs: " << path->string() << ": " << key << " is not an http:// or https:// address without a final /"
                      << std::endl;
        } else if (!*target) {
            *target = value;
        }
    }
}

// The demo keeps its own data folder beside the usual one: its account and stored songs are the
// development server's, not the family's.
void PrepareDemo(Options& options) {
    if (!options.dataDir) {
        const char* xdg = std::getenv("XDG_DATA_HOME");
        const char* home = std::getenv("HOME");
        auto folder = DataPaths::Resolve(std::nullopt, xdg ? xdg : "", home ? home : "");
        if (folder) options.dataDir = folder.Value().string() + "-demo";
    }
    // The development server's demo account.
    if (!options.launchMessage) options.launchMessage = "Launcher?demo";
}

// The development server with the sample catalogue, on a free port of the loopback, for as long as
// this run lasts; the run is pointed at it for every request.
Result<std::unique_ptr<ChildProcess>> StartDemoServer() {
    const auto folder = ProgramFolder();
    const auto server = FirstExisting({folder / "songs-devserver", folder.parent_path() / "tools" / "devserver" / "songs-devserver"});
    const auto publish = FirstExisting({folder.parent_path() / "share" / "songs" / "publish", folder.parent_path() / "publish"});
    if (folder.empty() || server.empty()) return Fail("the demo needs songs-devserver installed beside songs");
    if (publish.empty()) return Fail("the demo needs the sample catalogue installed (share/songs/publish)");
    auto child = ChildProcess::Start({server.string(), "--port", "0", "--root", publish.string(), "--accounts",
                                      (DataPaths::DataFolder() / "demo-accounts.sqlite").string()});
    if (!child) return child.TakeFailure();
    // Its first line names the address it serves on.
    const std::regex serving(R"((http://127\.0\.0\.1:\d+)/)");
    for (int line = 0; line < 20; ++line) {
        auto text = child.Value()->ReadLine(std::chrono::seconds(10));
        if (!text) return Fail("the development server did not start: " + text.Error());
        std::smatch match;
        if (!std::regex_search(text.Value(), match, serving)) continue;
        const std::string address = match[1].str();
        WebRequestManager::defaultUrls = EveryPhaseOn(address);
        AssetbundleSettings::SetContentOrigin(address);
        Log::Notice("the demo's development server runs on {}", address);
        return std::move(child.Value());
    }
    return Fail("the development server did not say where it serves");
}

bool Configure(const Options& options) {
    // Diagnostics are for people debugging the application: off unless asked for, from the first
    // line on (the application manager switches them off again when it starts).
    Log::SetEnabled(false);
    if (options.log) Log::SetForced(true);
    if (auto status = DataPaths::Configure(options.dataDir); !status) {
        Log::Notice("{}", status.Error());
        return false;
    }
    Device::SetStorageFolder(DataPaths::DataFolder());
    // A disk that refuses the settings does not stop the application: they live in memory this run.
    if (auto status = Preferences::OpenOrKeepInMemory(DataPaths::DataFolder() / Preferences::FileName); !status)
        Log::Notice("{}", status.Error());
    Resources::SetBuiltInFolder(options.resources ? std::filesystem::path(*options.resources) : DefaultResourcesFolder());
    if (options.phase) WebRequestManager::defaultPhase = *options.phase;
    if (options.server) WebRequestManager::defaultUrls = EveryPhaseOn(*options.server);
    if (options.contentServer) AssetbundleSettings::SetContentOrigin(*options.contentServer);
    if (options.launchMessage) DesktopBridge::SetLaunchMessage(*options.launchMessage);
    if (!options.installed.empty()) Device::SetInstalledApplications(options.installed);
    if (options.fixedStep || (options.automation && !options.wallClock)) Time::SetFixedStep(1.0 / 60.0);
    if (const char* language = std::getenv("SONGS_DEMO_LANGUAGE")) {
        if (auto chosen = TextLanguage::FromCode(language)) TextLanguage::Force(*chosen);
        else Log::Notice("SONGS_DEMO_LANGUAGE={} is none of en, fr, ko, es, zh: the account's language stays", language);
    }
    return true;
}

void ReportSceneLoads() {
    SceneManager::SceneLoaded().Add([](Scene& scene, LoadSceneMode) {
        std::cout << "frame " << Time::FrameCount() << ": reached " << scene.Name() << std::endl;
    });
}

// The application's own automation commands, beside the engine's.
void RegisterApplicationCommands(AutomationServer& server) {
    server.Register("background", [](const AutomationServer::Json&) -> Result<AutomationServer::Json> {
        Engine::ApplicationPause().Raise(true);
        Engine::RunFrame();
        return AutomationServer::Json::object();
    });
    server.Register("foreground", [](const AutomationServer::Json& command) -> Result<AutomationServer::Json> {
        std::string message;
        if (auto read = JsonReader(command, "").Read("message", message).Finish(); !read) return read.TakeFailure();
        DesktopBridge::SetLaunchMessage(message);
        Engine::ApplicationPause().Raise(false);
        Engine::RunFrame();
        return AutomationServer::Json::object();
    });
}

int RunAutomation() {
    AutomationServer server;
    RegisterApplicationCommands(server);
    server.Serve(std::cin, std::cout);
    return 0;
}

// Full screen or a window as last chosen (F11 switches), unless this start says which; either
// choice is remembered for the next start.
void KeepFullScreenChoice(const Options& options, PlatformLoop& loop) {
    static constexpr const char* key = "fullscreen";
    Preferences& settings = Preferences::Instance();
    if (options.fullScreen || options.windowed)
        if (auto saved = settings.SetInt(key, options.fullScreen ? 1 : 0); !saved) Log::Notice("{}", saved.Error());
    loop.SetFullScreen(settings.GetInt(key).value_or(0) == 1);
    loop.FullScreenChanged().Add([](bool on) {
        if (auto saved = Preferences::Instance().SetInt(key, on ? 1 : 0); !saved) Log::Notice("{}", saved.Error());
    });
}

int RunLoop(const Options& options, PlatformLoop& loop) {
    // Wall-clock runs keep to about 60 frames a second and rest in a window while nothing
    // happens; fixed-step runs go as fast as they can.
    for (long frame = 0; options.frames < 0 || frame < options.frames; ++frame) {
        if (Device::QuitRequested()) break;
        const auto begin = std::chrono::steady_clock::now();
        Engine::RunFrame();
        loop.AwaitNextFrame(begin);
    }
    if (options.report) {
        Scene* active = SceneManager::ActiveScene();
        std::cout << "stopped after " << Time::FrameCount() << " frames in " << (active ? active->Name() : "no scene")
                  << std::endl;
    }
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    // The engine names no application: this is the name it shows (window title, user agent) and
    // the short name of the data folder, the notices and the device identifier.
    AppIdentity::Set({.name = "Songs", .shortName = "songs"});
    CLI::App app{"Songs: children's song videos"};
    Options options;
    app.add_flag("--headless", options.headless, "Run without a window");
    app.add_flag("--automation", options.automation, "Read JSON commands from standard input (see docs/automation.md)");
    app.add_flag("--fixed-step", options.fixedStep, "Advance time by exactly 1/60 s per frame");
    app.add_flag("--wall-clock", options.wallClock, "Under --automation, keep time on the wall clock (real-time playback)");
    app.add_flag("--log", options.log, "Print diagnostics on standard error");
    app.add_flag("--report", options.report, "Print each scene reached on standard output");
    app.add_flag("--no-server", options.noServer, "Start without the family server (bundles from the storage card)");
    app.add_flag("--demo", options.demo,
                 "Start the development server with the sample catalogue for this run and use it (own data folder)");
    app.add_flag("--no-web-master-data", options.noWebMasterData, "Take the master database from its bundle");
    app.add_option("--data-dir", options.dataDir, "Data folder (default $XDG_DATA_HOME/songs)");
    app.add_option("--resources", options.resources, "Built-in resources folder");
    app.add_option("--phase", options.phase, "Server phase: dev, alpha, beta or prod")
        ->check(CLI::IsMember({"dev", "alpha", "beta", "prod"}));
    app.add_option("--server", options.server, "The family server for every phase, such as http://127.0.0.1:9000")
        ->check([](const std::string& address) {
            return IsServerAddress(address) ? std::string() : "an http:// or https:// address without a final /";
        });
    app.add_option("--launch-message", options.launchMessage, "The launcher's message handed over at start");
    app.add_option("address", options.launchAddress, "A songs:// address carrying the launcher's message");
    app.add_option("--installed", options.installed, "Identifications of the installed family applications");
    app.add_flag("--fullscreen", options.fullScreen, "Start full screen, and keep to it (F11 switches)");
    app.add_flag("--windowed", options.windowed, "Start in a window, and keep to it")->excludes("--fullscreen");
    app.add_option("--frames", options.frames, "Stop after this many frames")->check(CLI::NonNegativeNumber);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& help) {
        return app.exit(help);
    } catch (const CLI::ParseError& error) {
        std::cerr << "songs: " << error.what() << " (see --help)" << std::endl;
        return 2;
    }

    if (Status message = TakeLauncherMessage(options); !message) {
        std::cerr << "songs: " << message.Error() << std::endl;
        return 2;
    }
    if (options.demo)
        PrepareDemo(options);
    else
        ReadSettingsFile(options);
    if (!Configure(options)) return 1;
    if (auto exitCode = HandOverToRunningInstance(options)) return *exitCode;
    std::unique_ptr<ChildProcess> demoServer;  // stopped when main ends
    if (options.demo) {
        auto started = StartDemoServer();
        if (!started) {
            std::cerr << "songs: " << started.Error() << std::endl;
            DesktopBridge::ReleaseInstance();
            return 1;
        }
        demoServer = std::move(started.Value());
    }
    const bool hasDisplay = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    const Backend backend = options.headless || !hasDisplay ? Backend::Headless : Backend::Window;
    auto loop = PlatformLoop::Open(backend);
    if (!loop) {
        Log::Notice("{}", loop.Error());
        return 1;
    }
    // A window run plays through the sound card (silently on the null output when there is none);
    // a headless run keeps the null output, which keeps the same timing.
    if (backend == Backend::Window)
        if (auto audio = AudioOutput::Open(AudioOutputKind::Device); !audio) Log::Notice("{}", audio.Error());
    KeepFullScreenChoice(options, *loop.Value());
    RegisterScenes(StartOptions{!options.noServer, !options.noWebMasterData});
    if (options.report) ReportSceneLoads();
    SceneManager::LoadScene(std::string(SceneLevelName(SceneLevel::AppManagerScene)), LoadSceneMode::Single);

    const int code = options.automation ? RunAutomation() : RunLoop(options, *loop.Value());
    DesktopBridge::ReleaseInstance();
    Engine::Reset();
    loop.Value().reset();
    return code;
}
