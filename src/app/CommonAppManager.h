#pragma once
// The one long-lived object that drives a run: made in the first scene, it survives every scene
// change, sets up the other long-lived managers, takes the launcher's message, starts the login
// and the intro, moves between scenes keeping a stack of those visited, and restarts the
// application after every unrecoverable error.

#include "app/SceneLevel.h"
#include "bundles/AssetbundleSettings.h"
#include "engine/core/Component.h"
#include "launcher/IdentificationInfo.h"

#include <optional>
#include <string>
#include <vector>

class UrlSchemeManager;

class CommonAppManager : public Component {
public:
    UrlSchemeManager* schemeManager = nullptr;
    bool loginFinish = false;
    std::optional<AssetbundleSettings> assetbundleSettings;
    bool useWebServer = true;
    bool useWebMasterData = true;
    std::vector<SceneLevel> sceneList;  // a stack: most recent at the back
    SceneLevel currentScene = SceneLevel::AppManagerScene;
    bool firstRun = true;
    IdentificationInfo LauncherIdentificationInfo;

    void OnCreate() override;
    void OnStart() override;
    void OnDestroy() override;

    virtual void ReceiveMessage(const std::string& msg);
    virtual void UpdateSession();
    virtual void LoginFinish();
    virtual SceneLevel GetCurrentScene();
    virtual SceneLevel GetBeforeScene();
    virtual void NextSceneChange(SceneLevel level);
    virtual void PushScene(SceneLevel level);
    virtual void BeforeSceneChange();
    virtual Task LoadSceneChange();
    virtual void ActivateOnlyOneAudioListener();
    virtual void ReStartApplication();
    // Whether the song's bundle may be downloaded now; a refusal shows its own message. Allows
    // every download until the start-up login brings the network and account checks.
    virtual bool CanDownload(const std::string& fileName);

    Task EmbeddedLogin();
    void CreateBlackCamera();
    void InitAssetbundleSetting();
    // The root of the removable (else emulated) storage volume; empty when there is none.
    std::string GetSDCardPath();

protected:
    // Takes the launcher's message handed over at start: account identifier and session expiry.
    virtual void TakeLauncherMessage();
    // The server start-up: version check, login, account and profiles. Nothing yet.
    virtual void BeginStartupLogin() {}

private:
    void CreateLongLivedManagers();
};
