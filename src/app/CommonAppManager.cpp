/*
 * Drives a run from creation to scene loads. OnCreate gathers the helpers and subscribes to the
 * launcher link; OnStart takes the launcher's message, then starts a login and the intro, whose
 * sequence waits for loginFinish. NextSceneChange and BeforeSceneChange both set currentScene and
 * leave the rest to LoadSceneChange, which records that scene on sceneList and loads it. A restart
 * reloads the first scene and destroys this object with the components on it, so the next manager
 * looks for surviving helpers before it makes new ones.
 */
#include "app/CommonAppManager.h"

#include "BuildSettings.h"
#include "app/CONFIGIDX.h"
#include "app/ConfigPlayerPrefs.h"
#include "app/GlobalStateData.h"
#include "bundles/AssetbundleManager.h"
#include "engine/core/Camera.h"
#include "engine/core/FindObjects.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/media/AudioListener.h"
#include "engine/platform/AndroidBridge.h"
#include "engine/platform/Device.h"
#include "engine/widgets/Canvas.h"
#include "launcher/UrlSchemeManager.h"
#include "masterdata/MasterDataLoader.h"
#include "net/WebRequestManager.h"
#include "ui/SoundManager.h"

#include <filesystem>

namespace {
// Empty fields are kept: "a?b?" gives "a", "b" and "", and an empty text gives one empty field.
// For the last field end is npos, and substr cuts the oversized length at the end of the text.
std::vector<std::string> SplitAt(const std::string& text, char separator) {
    std::vector<std::string> fields;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t end = text.find(separator, begin);
        fields.push_back(text.substr(begin, end - begin));
        if (end == std::string::npos) return fields;
        begin = end + 1;
    }
}
}  // namespace

void CommonAppManager::OnCreate() {
    Log::SetEnabled(false);
    SceneObject::DontDestroyOnLoad(Object());
    loginFinish = false;
    Device::SetScreenSleepDisabled(true);
    CreateLongLivedManagers();

    auto& transport = Object().AddComponent<WebRequestManager>();
    // Any other stored value, or none, leaves the transport's own default phase.
    if (ConfigPlayerPrefs::getString(CONFIGIDX::SERVER_PHASE) == "prod") transport.phase = "prod";
    Object().AddComponent<SoundManager>();

    // A link object from before a restart is found here, even an inactive one, and subscribed to
    // again instead of being doubled.
    schemeManager = FindObjectOfType<UrlSchemeManager>(IncludeInactive::Yes);
    if (!schemeManager) {
        auto& link = SceneObject::Create("UrlSchemeManager");
        schemeManager = &link.AddComponent<UrlSchemeManager>();
        SceneObject::DontDestroyOnLoad(link);
    }
    schemeManager->sendMassage.Add(this, &CommonAppManager::ReceiveMessage);

    // The starting scene is the bottom of the stack, so the first scene change already has one to
    // go back to.
    sceneList.push_back(currentScene);
    Device::SetMultiTouchEnabled(false);
    GlobalStateData::version = "v" + Device::VersionText();
    if (!useWebServer) InitAssetbundleSetting();

    LauncherIdentificationInfo = IdentificationInfo{IdentificationType::Launcher, "com.fernco.tinyquest.launcher",
                                                    "market://details?id=com.fernco.tinyquest.launcher",
                                                    BuildSettings::LauncherAppStoreUri, 0};
}

void CommonAppManager::CreateLongLivedManagers() {
    // Looks for an inactive object too, since instance alone may not tell that one exists.
    if (!AssetbundleManager::instance && !FindObjectOfType<AssetbundleManager>(IncludeInactive::Yes))
        SceneObject::Create("AssetBundleManagaer").AddComponent<AssetbundleManager>();

    // A loader that survived a restart may still be bringing the database up to date; a second one
    // would write the same file at the same time, so it is reused rather than doubled.
    if (!MasterDataLoader::IsLoaded && !FindObjectOfType<MasterDataLoader>(IncludeInactive::Yes)) {
        auto& loaderObject = SceneObject::Create("MasterDataLoader");
        loaderObject.AddComponent<MasterDataLoader>();
        MasterDataLoader::useAssetbundle = !useWebMasterData;
        SceneObject::DontDestroyOnLoad(loaderObject);
    }
}

// The identifiers are cleared before the launcher's message is taken, because that message may
// fill loginID again. firstRun falls last: until then ReceiveMessage ignores messages, as this
// method reads the pending one itself.
void CommonAppManager::OnStart() {
    GlobalStateData::loginID.clear();
    GlobalStateData::session.clear();
    TakeLauncherMessage();
    if (useWebServer)
        BeginStartupLogin();
    else
        StartTask(EmbeddedLogin());
    NextSceneChange(SceneLevel::IntroScene);
    firstRun = false;
}

void CommonAppManager::OnDestroy() {
    // The link object can outlive this manager and would go on calling it. The pointer is still
    // null in a manager that was removed before it set anything up.
    if (schemeManager && !schemeManager->IsDestroyed())
        schemeManager->sendMassage.Remove(this, &CommonAppManager::ReceiveMessage);
}

// For "x?42?9" the login identifier becomes "42" and the stored expiry "9"; for "x?42" the expiry
// becomes empty. Without a message both stored settings keep their values, while the stored scheme
// message is emptied in either case.
void CommonAppManager::TakeLauncherMessage() {
    const std::string message = schemeManager ? schemeManager->Message() : std::string();
    if (!message.empty()) {
        // Field 0 is not read; a shorter message gives what it has, and without field 2 the expiry
        // is emptied so that a new account never inherits an earlier account's expiry.
        const auto fields = SplitAt(message, '?');
        if (fields.size() > 1) {
            GlobalStateData::loginID = fields[1];
            ConfigPlayerPrefs::setString(CONFIGIDX::LOGIN_ACCID, fields[1]);
        }
        ConfigPlayerPrefs::setString(CONFIGIDX::SESSIONEXPDATE, fields.size() > 2 ? fields[2] : std::string());
    }
    ConfigPlayerPrefs::setString(CONFIGIDX::URLSCHEME_MESSAGE, "");
}

// A message with content restarts the application, and the new manager takes it in its own
// OnStart; an empty one keeps the run going.
void CommonAppManager::ReceiveMessage(const std::string& msg) {
    if (firstRun) return;
    if (msg.empty())
        UpdateSession();
    else
        ReStartApplication();
}

void CommonAppManager::UpdateSession() {
    // The session renewal talks to the server; nothing to renew without a login identifier.
    if (GlobalStateData::loginID.empty()) return;
}

void CommonAppManager::LoginFinish() { loginFinish = true; }

SceneLevel CommonAppManager::GetCurrentScene() { return currentScene; }

// Pops the stack until it meets a scene other than the current one, and removes that one too. With
// [Intro, A, A] and A current, both A entries and Intro go and Intro is returned. The call
// therefore changes the stack; BeforeSceneChange makes up for it, as LoadSceneChange pushes the
// answer again.
SceneLevel CommonAppManager::GetBeforeScene() {
    SceneLevel candidate = currentScene;
    while (candidate == currentScene) {
        // Nothing below the current scene: stay where we are rather than read past the stack.
        if (sceneList.empty()) return currentScene;
        candidate = sceneList.back();
        sceneList.pop_back();
    }
    return candidate;
}

// currentScene names the target from here on, before its load has even begun.
void CommonAppManager::NextSceneChange(SceneLevel level) {
    currentScene = level;
    StartTask(LoadSceneChange());
}

// Only records a step for going back; nothing is loaded and currentScene stays.
void CommonAppManager::PushScene(SceneLevel level) { sceneList.push_back(level); }

void CommonAppManager::BeforeSceneChange() {
    currentScene = GetBeforeScene();
    StartTask(LoadSceneChange());
}

// Takes its target from currentScene, so callers set that before starting the task.
Task CommonAppManager::LoadSceneChange() {
    sceneList.push_back(currentScene);
    co_await NextFrame();
    auto operation = SceneManager::LoadScene(std::string(SceneLevelName(currentScene)), LoadSceneMode::Single);
    // The reference stays valid across the waits because operation lives in the coroutine's frame.
    co_await Until([&operation] { return operation->isDone; });
    ActivateOnlyOneAudioListener();
}

// The first listener found is kept and the others are switched off. A single listener is left as
// it is, even if disabled.
void CommonAppManager::ActivateOnlyOneAudioListener() {
    const auto listeners = FindObjectsOfType<AudioListener>();
    if (listeners.size() < 2) return;
    listeners.front()->SetEnabled(true);
    for (std::size_t i = 1; i < listeners.size(); ++i) listeners[i]->SetEnabled(false);
}

// This object is kept across scene loads, so it has to be destroyed explicitly; otherwise the
// AppManager of the reloaded scene would find it alive and remove itself.
void CommonAppManager::ReStartApplication() {
    CreateBlackCamera();
    SceneManager::LoadScene(std::string(SceneLevelName(SceneLevel::AppManagerScene)), LoadSceneMode::Single);
    SceneObject::Destroy(&Object());
}

// Covers the change of scene during a restart: canvases are switched off, and a camera that draws
// no layer clears the screen to opaque black.
void CommonAppManager::CreateBlackCamera() {
    for (Canvas* canvas : FindObjectsOfType<Canvas>())
        if (canvas->IsActiveAndEnabled()) canvas->SetEnabled(false);
    auto& cameraObject = SceneObject::Create("BlackCamera");
    auto& camera = cameraObject.AddComponent<Camera>();
    camera.clearFlags = CameraClearFlags::SolidColor;
    camera.backgroundColor = Color{0, 0, 0, 1};
    camera.depth = 100;
    camera.cullingMask = 0;
}

// Login without a server: a fixed account and profile are put in place, and the device's
// identifier serves as the session. LoginFinish comes last, since the intro moves on once
// loginFinish is set and the state must be complete by then.
Task CommonAppManager::EmbeddedLogin() {
    co_await NextFrame();
    // Settings are needed only while the bundle manager is not ready; one that is ready already
    // skips this check.
    if (!AssetbundleManager::IsReady()) {
        if (!assetbundleSettings) {
            Log::Error("no bundle folder on the storage card: login cannot finish");
            co_return;
        }
        AssetbundleManager::Initialize(&*assetbundleSettings);
    }
    Account account;
    account.currProf = "NewProfile";
    Profile profile;
    profile.profName = "NewProfile";
    profile.avatar = 0;
    GlobalStateData::account = account;
    GlobalStateData::currentProfile = profile;
    GlobalStateData::session = Device::UniqueIdentifier();
    co_await NextFrame();
    LoginFinish();
}

// Points the current platform's bundles at a folder on the storage card. Each failure returns with
// assetbundleSettings unset, which EmbeddedLogin tests before it initializes the bundle manager.
void CommonAppManager::InitAssetbundleSetting() {
    const auto settings = AssetbundleSettings::LoadBuiltIn();
    if (!settings) {
        Log::Error("not found AssetbundleSettings!!");
        return;
    }
    const RuntimePlatform platform = Device::Platform();
    const AssetbundleSettingsInfo* info = settings->Find(platform);
    if (!info) {
        Log::Error("not found SettingsInfo : {}", static_cast<int>(platform));
        return;
    }
    const std::string path = GetSDCardPath() + "/" + info->DownloadUri;
    // With an error code the check answers false instead of throwing, so an unreadable path is
    // handled like a missing one.
    std::error_code error;
    if (!std::filesystem::is_directory(path, error)) {
        Log::Error("not found Directory : {}", path);
        return;
    }
    AssetbundleSettings local;
    local.settingsInfos.push_back({platform, "file://" + path, info->ManifestName});
    assetbundleSettings = local;
}

// A removable volume wins over an emulated one, and among several of a kind the last listed
// counts. A folder reported as both is taken as emulated.
std::string CommonAppManager::GetSDCardPath() {
    AndroidBridge* bridge = AndroidBridge::Current();
    if (!bridge) return BuildSettings::StorageCardRoot;
    std::string removable, emulated;
    for (const std::string& dir : bridge->GetExternalFilesDirs()) {
        if (bridge->IsExternalStorageRemovable(dir) && !bridge->IsExternalStorageEmulated(dir)) removable = dir;
        if (bridge->IsExternalStorageEmulated(dir)) emulated = dir;
    }
    std::string path = !removable.empty() ? removable : emulated;
    const std::size_t android = path.find("Android");
    // Cuts the path before the slash in front of "Android": "/storage/1234-5678/Android/data" has
    // it at 19, so 18 characters remain, "/storage/1234-5678". The test for 0 keeps the unsigned
    // subtraction from wrapping.
    if (android != std::string::npos && android > 0) path = path.substr(0, android - 1);
    return path;
}

bool CommonAppManager::CanDownload(const std::string& /*fileName*/) { return true; }
