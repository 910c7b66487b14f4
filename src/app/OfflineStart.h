#pragma once
// The start-up of a run without the network, and the way back. It answers the offline hooks
// (common/OfflineMode.h): a run is possible when the last start-up with the network left its
// phase, its master database and its bundle manifest, and a song is stored. Such a run logs in
// as the device with the last run's language, the bundle manager opens the kept manifest and the
// master data its local file; when the network is reachable again the application restarts into
// the normal start-up.

#include "engine/platform/Device.h"

#include <string>

class OfflineStart {
public:
    // Fills the hooks (once a run; the application manager's creation calls it).
    static void Install();
    static bool Available();
    // Chosen in a failure box: the next start-up is an offline one.
    static void Begin();
    // Back to the normal start-up (the network is back, or the family asks to try again).
    static void End();

    // The facts of a start-up with the network that an offline run needs later.
    static void RememberOnlineStart(const std::string& phase);
    static void RememberLanguage(int language);
    // The phase and language of the last start-up with the network.
    static std::string LastPhase();
    static void RestoreLanguage();

    // Restarts into the normal start-up when the reachability changes to a network during an
    // offline run (checked every second); it starts from what the run began with.
    static void StartWatching(NetworkReachability now) { seen = now; }
    static void WatchReachability(NetworkReachability now);

private:
    static inline NetworkReachability seen = NetworkReachability::NotReachable;
};
