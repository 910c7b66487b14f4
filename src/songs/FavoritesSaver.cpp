/*
 * Keeps which songs are favourites, either in local preferences or on the server. The mode is
 * chosen once at creation. In server mode the list is requested after login, and `hashSet` stays
 * unset until it arrives; until then songs read as off and changes are refused. Later adds and
 * removals are sent as requests, and the set changes only when the server confirms them. Every
 * answer passes through Answered, which drops it if this component is gone.
 */
#include "songs/FavoritesSaver.h"

#include "app/AppManager.h"
#include "common/CommonExtension.h"
#include "common/OfflineMode.h"
#include "common/GlobalStateData.h"
#include "engine/core/FindObjects.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/Device.h"
#include "engine/storage/Preferences.h"
#include "net/SongsAddFavoritesReq.h"
#include "net/SongsListFavoritesReq.h"
#include "net/SongsRemoveFavoritesReq.h"
#include "net/WebRequestManager.h"
#include "songs/EmbededChecker.h"
#include "songs/FavoriteToggle.h"
#include "songs/PendingFavorites.h"
#include "ui/MessageBoxPopup.h"
#include "ui/PopupManager.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <vector>

namespace {
// The bare number is the whole preference name: song 12 is stored under "12".
std::string LocalKey(std::int32_t songsMid) { return std::to_string(songsMid); }

void ShowNetworkFailure() { MessageBoxPopup::ShowMessageBox(CommonExtension::ToLocalizedText("DNS_FAILURE"), nullptr); }
}  // namespace

// Returns the component already on the object, so repeated calls don't create a second store with
// its own list and requests.
FavoritesSaver& FavoritesSaver::AddOnce(SceneObject& managerObject) {
    if (auto* existing = managerObject.GetComponent<FavoritesSaver>()) return *existing;
    return managerObject.AddComponent<FavoritesSaver>();
}

void FavoritesSaver::OnCreate() {
    embededChecker = FindObjectOfType<EmbededChecker>();
    // Not evaluated again later: a network that comes or goes afterwards doesn't switch the store
    // between preferences and server.
    isEmbededOrNotInNetwork = IsLocalModeAtCreation(embededChecker.Get());
    FindScenePartners();
    sceneLoaded = Connect(SceneManager::SceneLoaded(), [this](Scene&, LoadSceneMode) { OnSceneLoaded(); });
    instance = this;
    StartTask(InitializeWhenLoggedIn());
}

void FavoritesSaver::OnDestroy() {
    // The scene callback holds a plain `this`, so it must be disconnected before the component
    // goes.
    sceneLoaded.Disconnect();
    // Another saver may have registered itself since, and its registration must survive.
    if (instance == this) instance = nullptr;
}

// Any one of the four conditions is enough for local mode. A missing checker counts as a build
// that isn't embedded.
bool FavoritesSaver::IsLocalModeAtCreation(const EmbededChecker* checker) {
    // A build without server has nobody to ask, whatever the network says.
    const bool withoutServer = AppManager::_instance && !AppManager::_instance->useWebServer;
    const bool embedded = checker && checker->IsEmbeded();
    return withoutServer || embedded || OfflineMode::active || Device::Reachability() == NetworkReachability::NotReachable;
}

// Run at creation and again after each scene load, because the toggle and the popup manager may
// belong to a scene that has been replaced.
void FavoritesSaver::FindScenePartners() {
    favoriteToggle = FindObjectOfType<FavoriteToggle>(IncludeInactive::Yes);
    popupManager = FindObjectOfType<PopupManager>(IncludeInactive::Yes);
}

void FavoritesSaver::OnSceneLoaded() { FindScenePartners(); }

Task FavoritesSaver::InitializeWhenLoggedIn() {
    // The list request carries the session, so it has to wait until there is one.
    co_await Until([] { return !GlobalStateData::session.empty(); });
    Initialize();
}

// A scene without the favourites filter still has a limit, the filter's default of 12.
int FavoritesSaver::Limit() const {
    if (const FavoriteToggle* toggle = favoriteToggle.Get()) return toggle->NumberOfSongs();
    return FavoriteToggle::defaultNumberOfSongs;
}

std::string FavoritesSaver::LimitText(int limit) {
    return fmt::format("You can't add more than {} songs in Favorites.", limit);
}

// Wraps an answer handler for Send. The request is counted as running as soon as the wrapper is
// made, so make one only for a request that is sent at once. The handler gets the saver as a
// parameter and shouldn't capture `this`, because the answer may come after the component is
// destroyed.
template <class Answer, class Handle>
auto FavoritesSaver::Answered(Handle handle) {
    ++requestsRunning;
    return [self = WeakRef<FavoritesSaver>(this), handle = std::move(handle)](
               bool success, std::optional<Answer> answer, const std::string& errorMessage) {
        FavoritesSaver* saver = self.Get();
        if (!saver) return;
        // Counted down before the handler runs, as the handler may send requests of its own, as
        // the list's does for pending changes.
        --saver->requestsRunning;
        handle(*saver, success, answer, errorMessage);
    };
}

void FavoritesSaver::Initialize() {
    // Does nothing in local mode or while a list request is still unanswered, so callers may
    // repeat it freely.
    if (isEmbededOrNotInNetwork || listRequestRunning) return;
    listRequestRunning = true;
    SongsListFavoritesReq request;
    request.session = GlobalStateData::session;
    WebRequestManager::Send(request, Answered<SongsListFavoritesAck>([](FavoritesSaver& saver, bool success,
                                                                        const std::optional<SongsListFavoritesAck>& answer,
                                                                        const std::string& errorMessage) {
        // Cleared before any of the early returns, so that after a failure the next change can ask
        // for the list again.
        saver.listRequestRunning = false;
        if (!success) {
            Log::Error("Have network error with SongsListFavorites request.");
            ShowNetworkFailure();
            return;
        }
        // An empty answer has no code, which reads as a failure like any code but NONE.
        const ErrCode code = answer ? answer->errCode : ErrCode::UNKNOWN;
        if (code != ErrCode::NONE) {
            Log::Error("SongsListFavorites request is failed : {}", ErrCodeName(code));
            return;
        }
        // An answer without a list leaves the set unset, which is not the same as an empty list:
        // changes are still refused.
        if (!answer->favorites) return;
        Log::Info("SongsListFavorites request is succeeded : {}, list count : {}", errorMessage,
                  answer->favorites->size());
        // Replaces any earlier set as a whole. This has to come before the two calls below:
        // SendPendingChanges reads the set, and the listeners of OnStatesReplaced read their
        // states from it.
        saver.hashSet.emplace(answer->favorites->begin(), answer->favorites->end());
        saver.SendPendingChanges();
        OnStatesReplaced.Raise();
    }));
}

// What changed without the network goes to the server once its list is here; a change the list
// already shows is not sent, and the list stays what the hearts show. Sent once: a change the
// server refuses is not asked again at every start.
void FavoritesSaver::SendPendingChanges() {
    const PendingFavorites::Changes changes = PendingFavorites::Load();
    if (changes.empty()) return;
    PendingFavorites::Clear();
    for (const auto& [songsMid, isOn] : changes) {
        // A pending "on" for a song already in the list, or "off" for one that isn't, has nothing
        // left to change. What remains can't fail the contains checks of AddOnServer and
        // RemoveOnServer.
        if (hashSet->contains(songsMid) == isOn) continue;
        if (isOn)
            AddOnServer(songsMid);
        else
            RemoveOnServer(songsMid);
    }
}

bool FavoritesSaver::GetState(std::int32_t songsMid) {
    if (isEmbededOrNotInNetwork) return Preferences::Instance().GetInt(LocalKey(songsMid)) == 1;
    // Every song reads as off until the list is here; OnStatesReplaced then makes the hearts read
    // again.
    return hashSet && hashSet->contains(songsMid);
}

// In local mode true means the change is stored. In server mode it means only that a request was
// sent, and GetState keeps the old value until the server confirms.
bool FavoritesSaver::SetState(std::int32_t songsMid, bool isOn) {
    if (isEmbededOrNotInNetwork) {
        if (auto stored = Preferences::Instance().SetInt(LocalKey(songsMid), isOn ? 1 : 0); !stored) {
            Log::Error("Favourite of song {} not stored: {}", songsMid, stored.Error());
            return false;
        }
        // Reached only once the preference is stored, so a change refused above isn't sent to the
        // server later.
        if (OfflineMode::active) PendingFavorites::Record(songsMid, isOn);
        return true;
    }
    if (!hashSet) {
        // Without the server's list nothing can be checked against it: refuse, and ask again.
        Initialize();
        return false;
    }
    return isOn ? AddOnServer(songsMid) : RemoveOnServer(songsMid);
}

// The set must exist: SetState checks it first, and SendPendingChanges runs right after it is
// filled.
bool FavoritesSaver::AddOnServer(std::int32_t songsMid) {
    if (hashSet->contains(songsMid)) {
        Log::Warning("SongsAddFavorites : Song id {} is already contains.", songsMid);
        return false;
    }
    // Refused as soon as the set has reached the limit: with 12 songs and a limit of 12 the next
    // add opens the popup and returns false.
    if (static_cast<int>(hashSet->size()) >= Limit()) {
        if (PopupManager* popups = popupManager.Get()) popups->OpenWithOkButton(LimitText(Limit()), nullptr);
        return false;
    }
    SongsAddFavoritesReq request;
    request.session = GlobalStateData::session;
    request.songsMid = songsMid;
    // The song id is copied into the handler because the answer arrives after this call has
    // returned.
    WebRequestManager::Send(request, Answered<SongsAddFavoritesAck>([songsMid](FavoritesSaver& saver, bool success,
                                                                              const std::optional<SongsAddFavoritesAck>& answer,
                                                                              const std::string& errorMessage) {
        if (!success) {
            Log::Error("Have network error with SongsAddFavorites request.");
            ShowNetworkFailure();
            return;
        }
        const ErrCode code = answer ? answer->errCode : ErrCode::UNKNOWN;
        if (code != ErrCode::NONE) {
            Log::Error("SongsAddFavorites request for id {} is failed : {}", songsMid, ErrCodeName(code));
            return;
        }
        Log::Info("SongsAddFavorites request for id {} is succeeded : {}", songsMid, errorMessage);
        // Only a confirmed add reaches the set, so every failure above leaves it as it was.
        if (saver.hashSet) saver.hashSet->insert(songsMid);
    }));
    return true;
}

// Mirrors AddOnServer and also needs the set to exist, but has no limit to check. The song stays
// in the set until the server confirms the removal.
bool FavoritesSaver::RemoveOnServer(std::int32_t songsMid) {
    if (!hashSet->contains(songsMid)) {
        Log::Warning("SongsRemoveFavorites : Song id {} is not contains in the list.", songsMid);
        return false;
    }
    SongsRemoveFavoritesReq request;
    request.session = GlobalStateData::session;
    request.songsMid = songsMid;
    WebRequestManager::Send(request, Answered<SongsRemoveFavoritesAck>([songsMid](FavoritesSaver& saver, bool success,
                                                                              const std::optional<SongsRemoveFavoritesAck>& answer,
                                                                              const std::string& errorMessage) {
        if (!success) {
            Log::Error("Have network error with RemoveFavorites request.");
            return;
        }
        const ErrCode code = answer ? answer->errCode : ErrCode::UNKNOWN;
        if (code != ErrCode::NONE) {
            Log::Error("SongsRemoveFavorites request for id {} is failed : {}", songsMid, ErrCodeName(code));
            return;
        }
        Log::Info("SongsRemoveFavorites request for id {} is succeeded : {}", songsMid, errorMessage);
        if (saver.hashSet) saver.hashSet->erase(songsMid);
    }));
    return true;
}

void FavoritesSaver::Describe(nlohmann::ordered_json& out) const {
    out["isEmbededOrNotInNetwork"] = isEmbededOrNotInNetwork;
    out["requestsRunning"] = requestsRunning;
    // Leaving the key out tells "no list yet" apart from an empty list.
    if (!hashSet) return;
    std::vector<std::int32_t> ids(hashSet->begin(), hashSet->end());
    // Sorted so that the output doesn't depend on the set's own order.
    std::sort(ids.begin(), ids.end());
    out["hashSet"] = ids;
}
