#include "scenes/SceneRegistry.h"

#include "app/AppManager.h"
#include "app/IntroManager.h"
#include "app/SceneLevel.h"
#include "engine/core/Camera.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/media/AudioListener.h"
#include "engine/media/AudioSource.h"
#include "masterdata/AssetBundleManagerInitializer.h"
#include "scenes/CatalogueScene.h"
#include "scenes/IntroScene.h"
#include "scenes/PopupScenes.h"
#include "songs/FavoritesSaver.h"

#include <string>

namespace {
std::string NameOf(SceneLevel level) { return std::string(SceneLevelName(level)); }

void AddMainCamera(Color background) {
    auto& cameraObject = SceneObject::Create("Main Camera");
    auto& camera = cameraObject.AddComponent<Camera>();
    camera.backgroundColor = background;
    cameraObject.AddComponent<AudioListener>();
}

void BuildAppManagerScene(const StartOptions& options) {
    AddMainCamera(Color{0, 0, 0, 1});
    auto& managerObject = SceneObject::Create("AppManager");
    auto& manager = managerObject.AddComponent<AppManager>();
    manager.useWebServer = options.useWebServer;
    manager.useWebMasterData = options.useWebMasterData;
    // On the manager's object, which survives into the intro: it must be listening when the bundle
    // manager's initialization (started after the version check) reports, and a restart brings a
    // new one with the new manager. Added after the manager, whose creation makes the master-data
    // loader that this one looks up.
    managerObject.AddComponent<AssetBundleManagerInitializer>();
    // The button and toggle sounds play through this source (the sound manager finds it).
    managerObject.AddComponent<AudioSource>().playOnAwake = false;
}

}  // namespace

void RegisterScenes(const StartOptions& options) {
    // The intro puts the catalogue's favourites store on the manager's object, once (unless a
    // stand-in was wired).
    if (!IntroManager::addFavoritesSaver) IntroManager::addFavoritesSaver = &IntroManager::AddOnce<FavoritesSaver>;
    SceneManager::Register(NameOf(SceneLevel::AppManagerScene), [options](Scene&) { BuildAppManagerScene(options); });
    SceneManager::Register(NameOf(SceneLevel::IntroScene), [](Scene&) { BuildIntroScene(); });
    SceneManager::Register(NameOf(SceneLevel::Rud_Udi_Songs), [](Scene&) { CatalogueScene::Build(); });
    RegisterPopupScenes();
}
