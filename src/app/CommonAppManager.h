#pragma once
// The one long-lived object that drives a run: made in the first scene, it survives every scene
// change, sets up the other long-lived managers, takes the launcher's message, starts the login
// and the intro, moves between scenes keeping a stack of those visited, and restarts the
// application after every unrecoverable error.

#include "app/SceneLevel.h"
#include "bundles/AssetbundleSettings.h"
#include "common/IdentificationInfo.h"
#include "engine/core/Component.h"

#include <optional>
#include <string>
#include <vector>

class UrlSchemeManager;
struct AccountInfoGetAck;
struct ProfileListAck;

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
    void Describe(nlohmann::ordered_json& out) const override;

    // ---- start-up login and launcher hand-offs ----
    // Subscribed to the launcher link's messages: ignored while firstRun; an empty message renews
    // the session, any other restarts so that the start-up reads it.
    virtual void ReceiveMessage(const std::string& msg);
    // Subscribed to versionCheckEnd from the start until the manager is destroyed.
    virtual void VerSionCheck(const std::string& errCode, const std::string& phase);
    virtual void UpdateSession();
    virtual void OnCompleteUpdateSession(const std::string& errCode, const std::string& session);
    // Subscribed to loginEnd while the start-up login is in flight; goes on to the account and
    // the profile list.
    virtual void LoginEnd(const std::string& errCode, const std::string& session);
    // Finishes the login unless the launcher's session expiry date has been reached.
    virtual void LoginFinish();
    virtual SceneLevel GetCurrentScene();
    virtual SceneLevel GetBeforeScene();
    virtual void NextSceneChange(SceneLevel level);
    virtual void PushScene(SceneLevel level);
    virtual void BeforeSceneChange();
    virtual Task LoadSceneChange();
    virtual void ActivateOnlyOneAudioListener();
    // A two-button question (the launcher's market text when the launcher is missing) whose
    // confirmation leaves for the launcher page of that kind.
    virtual void ShowMessageToOpenUrl(const std::string& message, SchemeMsgType type);
    // Hands "Songs?<type>" to the launcher (or opens its store page), then restarts.
    virtual void GoToOpenUrl(SchemeMsgType type);
    virtual void ReStartApplication();
    // Whether a song's bundle may be fetched over the current network; a refusal shows its box.
    virtual bool CanDownload(const std::string& bundleName);
    // This application's store page, for a required upgrade.
    virtual void OpenMarket();

    Task EmbeddedLogin();
    // The start-up of a run without the network; then it watches for the network's return.
    Task OfflineLogin();
    void CreateBlackCamera();
    void InitAssetbundleSetting();
    // The root of the removable (else emulated) storage volume; empty when there is none.
    std::string GetSDCardPath();

protected:
    // Takes the launcher's message handed over at start: account identifier and session expiry.
    virtual void TakeLauncherMessage();
    // The server start-up: version check, login, account and profiles.
    virtual void BeginStartupLogin();

private:
    void CreateLongLivedManagers();
    void TakeLoginIdentifier(const std::string& phase);
    void OnAccountInfo(const AccountInfoGetAck& answer);
    void OnProfileList(const std::string& currProf, const ProfileListAck& answer);
    // The Wi-Fi box's option: the launcher's settings, or the question about its store page.
    void OpenLauncherOption();
};
