/*
 * Carries the application from start-up through login to scene changes and restart. OnCreate sets
 * up the managers and the transport; OnStart then takes the launcher's message, picks one of three
 * logins and loads the intro scene beside it. The online login is a chain in which each server
 * answer starts the next step: version check, login, account, profiles, LoginFinish. Its results
 * go into GlobalStateData, and loginFinish marks success. Scene changes share currentScene and the
 * sceneList stack. Handlers on objects that can outlive this manager are taken off again by
 * OnDestroy at the latest.
 */
#include "app/CommonAppManager.h"

#include "BuildSettings.h"
#include "app/AppManager.h"
#include "app/CONFIGIDX.h"
#include "app/ConfigPlayerPrefs.h"
#include "app/OfflineStart.h"
#include "app/SessionExpiry.h"
#include "bundles/AssetbundleManager.h"
#include "common/CommonExtension.h"
#include "common/ErrCode.h"
#include "common/GlobalStateData.h"
#include "common/OfflineMode.h"
#include "common/TextLanguage.h"
#include "engine/core/Camera.h"
#include "engine/core/FindObjects.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/media/AudioListener.h"
#include "engine/platform/AndroidBridge.h"
#include "engine/platform/Device.h"
#include "engine/platform/Utf8.h"
#include "engine/widgets/Canvas.h"
#include "launcher/UrlSchemeManager.h"
#include "masterdata/AssetBundleManagerInitializer.h"
#include "masterdata/LocalizedTextManager.h"
#include "masterdata/MasterDataLoader.h"
#include "net/WebRequestManager.h"
#include "net/WebServerManager.h"
#include "ui/MessageBoxPopup.h"
#include "ui/SoundManager.h"
#include "ui/WifiMessageBoxPopup.h"

#include <filesystem>

namespace {
std::vector<std::string> SplitAt(const std::string& text, char separator) {
    std::vector<std::string> fields;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t end = text.find(separator, begin);
        // With no separator left, end is npos, and a length of npos - begin covers at least the
        // rest of the text, so substr takes all of it.
        fields.push_back(text.substr(begin, end - begin));
        if (end == std::string::npos) return fields;
        begin = end + 1;
    }
}

// Boxes are confirmed frames later, when a restart may have replaced the manager that asked: the
// live one acts.
CommonAppManager* LiveManager() { return AppManager::_instance; }

// Captures the member pointer but no manager; the live one is looked up when the action runs, and
// with none alive nothing happens.
Action OnLiveManager(void (CommonAppManager::*operation)()) {
    return [operation] {
        if (CommonAppManager* live = LiveManager()) (live->*operation)();
    };
}

// The same late lookup for an operation with an argument; the type is copied into the action.
Action GoToOpenUrlOnLiveManager(SchemeMsgType type) {
    return [type] {
        if (CommonAppManager* live = LiveManager()) live->GoToOpenUrl(type);
    };
}

void ShowRestartBox(const char* key) {
    MessageBoxPopup::ShowMessageBox(CommonExtension::ToLocalizedText(key),
                                    OnLiveManager(&CommonAppManager::ReStartApplication));
}

// Text that names no code parses to an empty optional, which differs from NONE, so an unknown
// answer counts as a failure.
bool IsSuccess(const std::string& errCode) { return ParseErrCode(errCode) == ErrCode::NONE; }

// The bundle manager reports its initialization once a run. A restart that followed a failed
// master-data update finds it ready, so its report is not coming again: the update starts here.
void UpdateMasterDataAgain() {
    // Both callers come here only once the bundle manager is ready. Loaded data needs no second
    // update.
    if (MasterDataLoader::IsLoaded) return;
    if (auto* initializer = FindObjectOfType<AssetBundleManagerInitializer>(IncludeInactive::Yes))
        initializer->Initialize(true);
}
}  // namespace

// AppManager::OnCreate sets _instance before it calls this, so a box raised from here on finds a
// live manager to act on.
void CommonAppManager::OnCreate() {
    Log::SetEnabled(false);
    // Scenes are loaded with LoadSceneMode::Single, so without this the first scene change would
    // take the manager and its login away. ReStartApplication therefore has to destroy the object
    // itself.
    SceneObject::DontDestroyOnLoad(Object());
    loginFinish = false;
    Device::SetScreenSleepDisabled(true);
    OfflineStart::Install();
    // Until the account answers, the boxes of the start speak the language of the last account.
    OfflineStart::RestoreLanguage();
    CreateLongLivedManagers();

    // Only the exact text "prod" changes the transport's default phase here. VerSionCheck or
    // OfflineLogin sets the phase again later in the start.
    auto& transport = Object().AddComponent<WebRequestManager>();
    if (ConfigPlayerPrefs::getString(CONFIGIDX::SERVER_PHASE) == "prod") transport.phase = "prod";
    Object().AddComponent<SoundManager>();

    // The link object is kept across scene loads, so after a restart the earlier one is found here
    // and only the subscription is renewed.
    schemeManager = FindObjectOfType<UrlSchemeManager>(IncludeInactive::Yes);
    if (!schemeManager) {
        auto& link = SceneObject::Create("UrlSchemeManager");
        schemeManager = &link.AddComponent<UrlSchemeManager>();
        SceneObject::DontDestroyOnLoad(link);
    }
    schemeManager->sendMassage.Add(this, &CommonAppManager::ReceiveMessage);

    // The starting scene becomes the bottom of the stack; LoadSceneChange pushes the later ones
    // above it.
    sceneList.push_back(currentScene);
    Device::SetMultiTouchEnabled(false);
    GlobalStateData::version = "v" + Device::VersionText();
    // Fills assetbundleSettings before OnStart can start EmbeddedLogin, which reads it. On failure
    // it stays empty and EmbeddedLogin stops there.
    if (!useWebServer) InitAssetbundleSetting();

    LauncherIdentificationInfo = IdentificationInfo{IdentificationType::Launcher, "com.fernco.tinyquest.launcher",
                                                    "market://details?id=com.fernco.tinyquest.launcher",
                                                    BuildSettings::LauncherAppStoreUri, 0};
}

// Looks for each manager, inactive ones included, before creating it, because these can survive
// the restart that replaced the application manager.
void CommonAppManager::CreateLongLivedManagers() {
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

// The login and the intro scene run side by side: the scene change does not wait for the login,
// whose success shows in loginFinish. Offline mode comes before useWebServer in the choice.
void CommonAppManager::OnStart() {
    // The globals outlive a restart, so the last login is cleared first. Done after
    // TakeLauncherMessage, this would wipe the identifier just handed over.
    GlobalStateData::loginID.clear();
    GlobalStateData::session.clear();
    TakeLauncherMessage();
    if (OfflineMode::active)
        StartTask(OfflineLogin());
    else if (useWebServer)
        BeginStartupLogin();
    else
        StartTask(EmbeddedLogin());
    NextSceneChange(SceneLevel::IntroScene);
    // Until here ReceiveMessage ignores messages, since the start reads the pending one itself.
    firstRun = false;
}

void CommonAppManager::OnDestroy() {
    if (schemeManager && !schemeManager->IsDestroyed())
        schemeManager->sendMassage.Remove(this, &CommonAppManager::ReceiveMessage);
    // A login still in flight when a restart destroys the manager would otherwise call a handler
    // of a manager that is gone once the next manager's login ends.
    if (WebServerManager* server = WebServerManager::_instance) {
        // Remove is repeated until it finds nothing, because a handler can be added more than
        // once: two UpdateSession calls before an answer add OnCompleteUpdateSession twice.
        while (server->versionCheckEnd.Remove(this, &CommonAppManager::VerSionCheck)) {
        }
        while (server->loginEnd.Remove(this, &CommonAppManager::LoginEnd)) {
        }
        while (server->loginEnd.Remove(this, &CommonAppManager::OnCompleteUpdateSession)) {
        }
    }
}

// Both loginFinish and firstRun false means that OnStart has run but the login is still under way
// or was held back.
void CommonAppManager::Describe(nlohmann::ordered_json& out) const {
    out["loginFinish"] = loginFinish;
    out["firstRun"] = firstRun;
    out["offline"] = OfflineMode::active;
    out["language"] = LocalizedTextManager::Language();
}

// A message "x?acc?exp" is split into three fields: "acc" becomes the account and "exp" the
// session expiry. Without a message the stored account and expiry stay as they are.
void CommonAppManager::TakeLauncherMessage() {
    const std::string message = schemeManager ? schemeManager->Message() : std::string();
    if (!message.empty()) {
        // Field 0 is not read; a shorter message gives what it has, and without field 2 the expiry
        // is emptied so that a new account never inherits an earlier account's expiry.
        const auto fields = SplitAt(message, '?');
        if (fields.size() > 1) {
            GlobalStateData::loginID = fields[1];
            // Stored as well as kept in memory, because TakeLoginIdentifier reads the account back
            // from the settings.
            ConfigPlayerPrefs::setString(CONFIGIDX::LOGIN_ACCID, fields[1]);
        }
        ConfigPlayerPrefs::setString(CONFIGIDX::SESSIONEXPDATE, fields.size() > 2 ? fields[2] : std::string());
    }
    ConfigPlayerPrefs::setString(CONFIGIDX::URLSCHEME_MESSAGE, "");
}

// An empty message only renews the session. One with content may bring another account, so
// everything restarts and the next OnStart reads it.
void CommonAppManager::ReceiveMessage(const std::string& msg) {
    if (firstRun) return;
    if (msg.empty())
        UpdateSession();
    else
        ReStartApplication();
}

void CommonAppManager::BeginStartupLogin() {
    // Without a network the intro's box says so; a request could only fail and put a second box
    // over it.
    if (Device::Reachability() == NetworkReachability::NotReachable) return;
    WebServerManager& server = WebServerManager::Instance();
    // Subscribed before the request goes out, so that even an immediate answer finds its handler.
    server.versionCheckEnd.Add(this, &CommonAppManager::VerSionCheck);
    server.VersionCheck();
}

void CommonAppManager::VerSionCheck(const std::string& errCode, const std::string& phase) {
    // A failed request comes as "Error", which names no code: the server's own "DNS_FAILURE" box,
    // requested right after this one, is the one shown.
    const std::optional<ErrCode> code = ParseErrCode(errCode);
    // Tested before the general failure below, which would offer a restart where only a newer
    // version helps.
    if (code == ErrCode::SYS_VERSION_UPGRADE_REQUIRED) {
        MessageBoxPopup::ShowMessageBox(CommonExtension::ToLocalizedText("NEW_VERSION"),
                                        OnLiveManager(&CommonAppManager::OpenMarket));
        return;
    }
    if (code != ErrCode::NONE) {
        ShowRestartBox("DNS_FAILURE_RECONNECT");
        return;
    }
    // The phase the server names replaces the one OnCreate took from the settings, and has to be
    // in place before the login request.
    if (WebRequestManager::instance) WebRequestManager::instance->phase = phase;
    OfflineStart::RememberOnlineStart(phase);
    // A bundle manager still ready from before a restart is not initialized twice. The login below
    // does not wait for either branch.
    if (!AssetbundleManager::IsReady())
        AssetbundleManager::Initialize();
    else
        UpdateMasterDataAgain();
    // Must come before googleLogin, which sends the identifier chosen here.
    TakeLoginIdentifier(phase);
    WebServerManager& server = WebServerManager::Instance();
    server.loginEnd.Add(this, &CommonAppManager::LoginEnd);
    server.googleLogin(GlobalStateData::loginID);
}

// Tries three sources and keeps the first that is not empty: the launcher's stored account, the
// stored device identifier, then the identifier the device reports now.
void CommonAppManager::TakeLoginIdentifier(const std::string& phase) {
    // The launcher's account stays until the launcher hands another, on every platform: the
    // desktop too starts again without a message (a restart after a return from the background).
    GlobalStateData::loginID = ConfigPlayerPrefs::getString(CONFIGIDX::LOGIN_ACCID);
    // One stored before messages were checked could never be sent: the device's account instead.
    if (!Utf8::IsValid(GlobalStateData::loginID)) {
        Log::Warning("the stored account identifier is not UTF-8 text: passed over");
        GlobalStateData::loginID.clear();
    }
    // Only the phone platforms store the phase for the next OnCreate; elsewhere the setting is
    // left untouched.
    const RuntimePlatform platform = Device::Platform();
    if (platform == RuntimePlatform::Android || platform == RuntimePlatform::IPhonePlayer)
        ConfigPlayerPrefs::setString(CONFIGIDX::SERVER_PHASE, phase);
    if (!GlobalStateData::loginID.empty()) return;
    GlobalStateData::loginID = ConfigPlayerPrefs::getString(CONFIGIDX::DEVICE_UNIQUE_IDENTIFIER);
    if (!GlobalStateData::loginID.empty()) return;
    GlobalStateData::loginID = Device::UniqueIdentifier();
    // Stored so that later starts keep this account even if the device should report another
    // identifier.
    ConfigPlayerPrefs::setString(CONFIGIDX::DEVICE_UNIQUE_IDENTIFIER, GlobalStateData::loginID);
}

void CommonAppManager::LoginEnd(const std::string& errCode, const std::string& session) {
    WebServerManager& server = WebServerManager::Instance();
    // Removed first: UpdateSession's login raises the same event later, and this handler would
    // then run the start-up chain again.
    server.loginEnd.Remove(this, &CommonAppManager::LoginEnd);
    if (!IsSuccess(errCode)) {
        ShowRestartBox("DNS_FAILURE_RECONNECT");
        return;
    }
    GlobalStateData::session = session;
    // The answers come through the transport on this manager's object: a restart drops them with
    // it, so they never reach a manager that is gone.
    server.AccountInfo([this](const AccountInfoGetAck& answer) { OnAccountInfo(answer); });
}

void CommonAppManager::OnAccountInfo(const AccountInfoGetAck& answer) {
    OfflineStart::RememberLanguage(answer.account.sysLang);
    // currProf is copied into the callback, because the answer is only a reference and the
    // profiles arrive after this call has returned.
    WebServerManager::Instance().ProfileList(
        [this, currProf = answer.account.currProf](const ProfileListAck& profiles) { OnProfileList(currProf, profiles); });
}

void CommonAppManager::OnProfileList(const std::string& currProf, const ProfileListAck& answer) {
    // No profile of the account's current name: the first one; an empty list logs in without one.
    GlobalStateData::currentProfile = answer.CurrentProfileFor(currProf);
    LoginFinish();
}

// Sends the same login request as the start, but with a handler that only replaces the session, so
// account, profile and scene stay. Without an identifier there is nothing to renew.
void CommonAppManager::UpdateSession() {
    if (GlobalStateData::loginID.empty()) return;
    WebServerManager& server = WebServerManager::Instance();
    server.loginEnd.Add(this, &CommonAppManager::OnCompleteUpdateSession);
    server.googleLogin(GlobalStateData::loginID);
}

void CommonAppManager::OnCompleteUpdateSession(const std::string& errCode, const std::string& session) {
    WebServerManager::Instance().loginEnd.Remove(this, &CommonAppManager::OnCompleteUpdateSession);
    // A failed renewal keeps the old session and raises no box here.
    if (IsSuccess(errCode)) GlobalStateData::session = session;
}

// The login is held back only if an expiry is stored, the launcher is installed and the date has
// passed. Then loginFinish stays false, and confirming the box opens the launcher and restarts,
// which runs the login again.
void CommonAppManager::LoginFinish() {
    const std::string expiry = ConfigPlayerPrefs::getString(CONFIGIDX::SESSIONEXPDATE);
    const bool launcherInstalled = schemeManager && schemeManager->HasInstalled(&LauncherIdentificationInfo);
    if (!expiry.empty() && launcherInstalled && SessionExpiry::HasExpired(expiry)) {
        MessageBoxPopup::ShowMessageBox(CommonExtension::ToLocalizedText("SESSION_EXPIRE"),
                                        GoToOpenUrlOnLiveManager(SchemeMsgType::Login));
        return;
    }
    loginFinish = true;
}

// Without the launcher the caller's message gives way to the market text; the action behind the
// box is the same in both cases.
void CommonAppManager::ShowMessageToOpenUrl(const std::string& message, SchemeMsgType type) {
    const bool launcherInstalled = schemeManager && schemeManager->HasInstalled(&LauncherIdentificationInfo);
    const std::string text = launcherInstalled ? message : CommonExtension::ToLocalizedText("LAUNCHER_MOVE_MARKET");
    MessageBoxPopup::ShowMessageBox(text, GoToOpenUrlOnLiveManager(type), nullptr);
}

void CommonAppManager::GoToOpenUrl(SchemeMsgType type) {
    // Joined with '?', the separator TakeLauncherMessage splits at in the other direction.
    const std::string message = GlobalStateData::appIdentificationMid + "?" + SchemeMsgTypeName(type);
    if (schemeManager && !schemeManager->IsDestroyed()) schemeManager->OpenLauncher(&LauncherIdentificationInfo, message);
    // Runs whether or not the launcher was opened; the next manager's OnStart then takes any
    // message that is waiting.
    ReStartApplication();
}

void CommonAppManager::OpenMarket() {
    std::string address;
    switch (Device::Platform()) {
        case RuntimePlatform::Android: address = GlobalStateData::google_play_uri; break;
        case RuntimePlatform::IPhonePlayer: address = GlobalStateData::app_store_uri; break;
        default: break;
    }
    // On platforms other than the two phones the address is empty. A failure is logged and shows
    // no box.
    if (Status opened = Device::OpenUrl(address); !opened) Log::Warning("{}", opened.Error());
}

// True lets the caller download now. False means a box has already told the user why, so the
// caller need not show another.
bool CommonAppManager::CanDownload(const std::string& bundleName) {
    if (!WebRequestManager::IsNetwork()) {
        MessageBoxPopup::ShowMessageBox(CommonExtension::ToLocalizedText("DNS_FAILURE"), nullptr);
        return false;
    }
    // With no account loaded yet, cellular use counts as not allowed.
    const bool cellularAllowed = GlobalStateData::account && GlobalStateData::account->useCellular != 0;
    // One of these is enough. On mobile data without consent, the download passes only if bundles
    // are not in use or this one is already cached.
    if (cellularAllowed || WebRequestManager::IsWifiNetwork() || !AssetbundleManager::UseAssetbundle() ||
        AssetbundleManager::IsCached(bundleName))
        return true;
    WifiMessageBoxPopup::Show(OnLiveManager(&CommonAppManager::OpenLauncherOption), nullptr);
    return false;
}

void CommonAppManager::OpenLauncherOption() {
    // Asked again at the click, since the launcher may have come or gone while the box was open.
    if (schemeManager && schemeManager->HasInstalled(&LauncherIdentificationInfo)) {
        GoToOpenUrl(SchemeMsgType::Option);
        return;
    }
    MessageBoxPopup::ShowMessageBox(CommonExtension::ToLocalizedText("LAUNCHER_MOVE_MARKET"),
                                    GoToOpenUrlOnLiveManager(SchemeMsgType::Option), nullptr);
}

SceneLevel CommonAppManager::GetCurrentScene() { return currentScene; }

// Takes entries off the stack until one differs from the current scene. With A, B, B stacked and B
// current, it removes both Bs and A, returns A and leaves the stack empty. Each call uses up
// history, so call it only when really going back.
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

// currentScene changes at once while the load takes further frames, so GetCurrentScene can name a
// scene that is not on screen yet.
void CommonAppManager::NextSceneChange(SceneLevel level) {
    currentScene = level;
    StartTask(LoadSceneChange());
}

// Adds a step to the history without loading it, so that going back can lead to a scene that was
// never shown.
void CommonAppManager::PushScene(SceneLevel level) { sceneList.push_back(level); }

// GetBeforeScene has taken the target off the stack; LoadSceneChange pushes it again.
void CommonAppManager::BeforeSceneChange() {
    currentScene = GetBeforeScene();
    StartTask(LoadSceneChange());
}

Task CommonAppManager::LoadSceneChange() {
    // Loading the same scene again stacks it twice; GetBeforeScene skips such repeats.
    sceneList.push_back(currentScene);
    // The caller finishes its frame before its scene is replaced. currentScene is read only after
    // this wait, so two changes within one frame both load the later scene.
    co_await NextFrame();
    auto operation = SceneManager::LoadScene(std::string(SceneLevelName(currentScene)), LoadSceneMode::Single);
    // Capturing by reference holds because operation lives in the coroutine's frame until the wait
    // is over.
    co_await Until([&operation] { return operation->isDone; });
    // Only after the load, when the listeners of the new scene can be found.
    ActivateOnlyOneAudioListener();
}

void CommonAppManager::ActivateOnlyOneAudioListener() {
    const auto listeners = FindObjectsOfType<AudioListener>();
    // A single listener is left as it is. With several, the first one found stays on and the rest
    // are switched off.
    if (listeners.size() < 2) return;
    listeners.front()->SetEnabled(true);
    for (std::size_t i = 1; i < listeners.size(); ++i) listeners[i]->SetEnabled(false);
}

// The black camera comes first, so the screen is covered while the old scene goes and the first
// scene is loaded.
void CommonAppManager::ReStartApplication() {
    CreateBlackCamera();
    SceneManager::LoadScene(std::string(SceneLevelName(SceneLevel::AppManagerScene)), LoadSceneMode::Single);
    // A new AppManager gives way to a live _instance, so this one must be marked destroyed for the
    // new one to set itself up.
    SceneObject::Destroy(&Object());
}

void CommonAppManager::CreateBlackCamera() {
    // Enabled canvases are switched off so that no interface shows over the black picture.
    for (Canvas* canvas : FindObjectsOfType<Canvas>())
        if (canvas->IsActiveAndEnabled()) canvas->SetEnabled(false);
    auto& cameraObject = SceneObject::Create("BlackCamera");
    auto& camera = cameraObject.AddComponent<Camera>();
    camera.clearFlags = CameraClearFlags::SolidColor;
    camera.backgroundColor = Color{0, 0, 0, 1};
    camera.depth = 100;
    // No layer is drawn, so this camera only clears to black; its depth of 100 places it after
    // cameras of lower depth.
    camera.cullingMask = 0;
}

// Logs in without a server: the account and profile are made here and the device identifier serves
// as the session. If bundles are not ready, it needs the folder InitAssetbundleSetting found.
Task CommonAppManager::EmbeddedLogin() {
    co_await NextFrame();
    if (!AssetbundleManager::IsReady()) {
        if (!assetbundleSettings) {
            Log::Error("no bundle folder on the storage card: login cannot finish");
            // Ends with loginFinish still false, so whatever waits for the login goes on waiting.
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
    // Goes through the common end, so a stored session expiry can still hold this login back.
    LoginFinish();
}

// The device is the account and the last run's language its language; nothing is asked of the
// server. The bundle manager opens the kept manifest and the master data its local file.
Task CommonAppManager::OfflineLogin() {
    co_await NextFrame();
    const std::string phase = OfflineStart::LastPhase();
    // Takes the phase of an earlier start, as no version check names one here; set before the
    // bundle manager is initialized.
    if (WebRequestManager::instance) WebRequestManager::instance->phase = phase;
    if (!AssetbundleManager::IsReady())
        AssetbundleManager::Initialize();
    else
        UpdateMasterDataAgain();
    Account account;
    account.currProf = "NewProfile";
    account.sysLang = TextLanguage::Current();
    Profile profile;
    profile.profName = "NewProfile";
    GlobalStateData::account = account;
    GlobalStateData::currentProfile = profile;
    // Set directly instead of through LoginFinish, so a stored session expiry does not hold back
    // an offline start.
    loginFinish = true;
    // Gives the watcher its starting state before the first check a second later. The loop has no
    // exit of its own and checks for as long as the task runs.
    OfflineStart::StartWatching(Device::Reachability());
    for (;;) {
        co_await Seconds(1);
        OfflineStart::WatchReachability(Device::Reachability());
    }
}

// Each failure logs its cause and returns before the last line, so assetbundleSettings is filled
// only when the folder exists.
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
    std::error_code error;
    // With the error argument, a path that cannot be examined gives false instead of throwing.
    if (!std::filesystem::is_directory(path, error)) {
        Log::Error("not found Directory : {}", path);
        return;
    }
    AssetbundleSettings local;
    local.settingsInfos.push_back({platform, "file://" + path, info->ManifestName});
    assetbundleSettings = local;
}

// Without an Android bridge the build's own root is used. Otherwise a removable card is preferred
// to emulated storage, and the last folder of each kind wins.
std::string CommonAppManager::GetSDCardPath() {
    AndroidBridge* bridge = AndroidBridge::Current();
    if (!bridge) return BuildSettings::StorageCardRoot;
    std::string removable, emulated;
    for (const std::string& dir : bridge->GetExternalFilesDirs()) {
        if (bridge->IsExternalStorageRemovable(dir) && !bridge->IsExternalStorageEmulated(dir)) removable = dir;
        if (bridge->IsExternalStorageEmulated(dir)) emulated = dir;
    }
    // With neither kind found, the path is empty and is returned so.
    std::string path = !removable.empty() ? removable : emulated;
    const std::size_t android = path.find("Android");
    // Cuts the application's own folder off, with the slash before it: in
    // "/storage/emulated/0/Android/data" the match is at 20, and the first 19 characters are
    // "/storage/emulated/0". The test for above 0 keeps android - 1 from wrapping around.
    if (android != std::string::npos && android > 0) path = path.substr(0, android - 1);
    return path;
}
