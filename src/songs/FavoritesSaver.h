#pragma once
// The favourite songs of the run. Server mode: the set lives on the server; it is asked for once
// the login has a session, and a change is sent at once but reaches the set only when the server
// confirms it. Local mode (an embedded build, a build without server, or no network when the store
// was made): each song's state is kept in the plain preferences store under its id in decimal, 1 or
// 0, without a limit; a change made in a run without the network is also queued and sent once the
// next server list has arrived. The mode is fixed when the store is made. One store, on the application
// manager's object; thumbnails reach it through FavoriteStates::instance.

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/LifeToken.h"
#include "engine/core/Task.h"
#include "songs/FavoriteStates.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>

class EmbededChecker;
class FavoriteToggle;
class PopupManager;

class FavoritesSaver : public Component, public FavoriteStates {
public:
    WeakRef<EmbededChecker> embededChecker;
    bool isEmbededOrNotInNetwork = false;
    // The favourites the server confirmed; none until the list answer arrives.
    std::optional<std::unordered_set<std::int32_t>> hashSet;
    // Of the scene loaded last; empty in scenes without them.
    WeakRef<FavoriteToggle> favoriteToggle;
    WeakRef<PopupManager> popupManager;

    // The intro's one call once its loading wait is over: the store on the application manager's
    // object, added unless one is there already.
    static FavoritesSaver& AddOnce(SceneObject& managerObject);

    void OnCreate() override;
    void OnDestroy() override;
    void Describe(nlohmann::ordered_json& out) const override;

    bool GetState(std::int32_t songsMid) override;
    // False when refused: the caller puts the heart back without firing its listeners.
    bool SetState(std::int32_t songsMid, bool isOn) override;
    // Asks the server for the list (server mode); a list request already running is not doubled.
    void Initialize();

    bool IsListRequestRunning() const { return listRequestRunning; }
    // Requests sent and not answered yet (list, adds and removals).
    int RequestsRunning() const { return requestsRunning; }
    // The text of the popup that refuses one favourite more than `limit`.
    static std::string LimitText(int limit);

private:
    static bool IsLocalModeAtCreation(const EmbededChecker* checker);
    void FindScenePartners();
    void OnSceneLoaded();
    Task InitializeWhenLoggedIn();
    int Limit() const;
    bool AddOnServer(std::int32_t songsMid);
    void SendPendingChanges();
    bool RemoveOnServer(std::int32_t songsMid);

    // The callback of a request this store sent: counts it as answered, then runs `handle` while
    // the store exists.
    template <class Answer, class Handle>
    auto Answered(Handle handle);

    bool listRequestRunning = false;
    int requestsRunning = 0;
    Connection sceneLoaded;
};
