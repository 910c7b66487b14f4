#pragma once
// This application's intro: after the common sequence it puts the favourites store on the
// application manager's object (once, so the favourites live as long as the manager), and it
// opens the catalogue, behind the loading popup on the first intro of the process.

#include "app/CommonIntroManager.h"

#include "engine/core/SceneObject.h"

class IntroManager : public CommonIntroManager {
public:
    static inline IntroManager* _instance = nullptr;

    // Puts the favourites store on the manager's object unless it carries one already. The
    // catalogue's layer names the store (the scene registry sets it; tests wire a stand-in).
    template <class Store>
    static void AddOnce(SceneObject& managerObject) {
        if (!managerObject.GetComponent<Store>()) managerObject.AddComponent<Store>();
    }
    using FavoritesStoreAdder = void (*)(SceneObject& managerObject);
    static inline FavoritesStoreAdder addFavoritesSaver = nullptr;

    void OnCreate() override;
    void OnDestroy() override;

    Task GoToNextSceneWhenEverythingIsLoaded(Action onFinished) override;
    void GoToNextScene() override;
    void JumpToMainScene();
};
