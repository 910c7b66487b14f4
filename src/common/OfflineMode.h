#pragma once
// A run that plays what is stored when the network is gone. The flag outlives a restart (it is
// the process's), so the start-up that follows the choice reads it: it skips the server, loads
// the master database and the bundle manifest of the last run as they are, and the catalogue
// shows only stored songs. A start-up with the network clears it.
//
// The application fills in the hooks: whether such a run is possible now (a master database and
// a stored song on the device), and how one begins. Lower layers only ask.

#include <functional>

class OfflineMode {
public:
    static inline bool active = false;
    static inline std::function<bool()> available;
    static inline std::function<void()> begin;

    static bool Available() { return available && available(); }
    static void Begin() {
        if (begin) begin();
    }
};
