#pragma once
// The intro sequence shared by the family's applications: it waits, frame by frame, until the
// bundle manager is initialized, the master data is loaded and the login is finished, fetches
// the bundles the next scene needs, and then asks the child to tap to start (first intro of the
// process) or goes straight on (every intro after a restart). Subclasses say where it goes.

#include "common/Action.h"
#include "engine/core/Component.h"
#include "engine/core/LifeToken.h"

#include <string>
#include <vector>

class Image;
class SceneObject;

class CommonIntroManager : public Component {
public:
    // Scene settings.
    WeakRef<SceneObject> videoObj;
    WeakRef<SceneObject> loadingObj;
    WeakRef<SceneObject> connectLoadingObj;
    WeakRef<SceneObject> taptoStart;
    WeakRef<Image> loadingBar;
    std::vector<std::string> preloadResourceNames;

    // True until the first tap-to-start of the process.
    static bool IsFirstRun() { return firstRun; }
    Image* LoadingBar() const { return loadingBar.Get(); }

    void OnCreate() override;
    void OnStart() override;
    void Describe(nlohmann::ordered_json& out) const override;

    virtual Task PreLoadResources();
    virtual Task GoToNextSceneWhenEverythingIsLoaded(Action onFinished);
    virtual void GoToNextScene() = 0;

    // Bound to the tap-to-start button.
    void OnclickTaptoStart();
    // The intro video's end; the sequence does not depend on it.
    void VideoPlayerEnd();
    // How often the intro video reported its end (a diagnostic, shown in the automation dump).
    int VideoEndsReported() const { return videoEndsReported; }

    // A fresh process (tests).
    static void ResetForTesting() { firstRun = true; }

protected:
    void SetIntroState();

private:
    static inline bool firstRun = true;
    int videoEndsReported = 0;

    void SetFill(float amount);
    // Sets the fill only when it is more than the bar shows.
    void GrowFill(float amount);
    static void ShowFailureAndRestart(const std::string& key);
    static void OnPreloadFailed();
};
