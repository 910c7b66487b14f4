#pragma once
// Process-wide state of one run: this application's identification and store links, the version
// text, and who is logged in. Filled during start-up and never cleared (a restart of the
// application manager keeps it).

#include "common/Account.h"
#include "common/Profile.h"

#include <cstdint>
#include <optional>
#include <string>

class GlobalStateData {
public:
    static float ScreenResolutionWidth;  // reference size of the interface design
    static float ScreenResolutionHeight;
    static std::int32_t DiviceResolutionWidth;
    static std::int32_t DiviceResolutionHeight;
    static std::string version;               // "v" + build version once the manager has started
    static std::string appIdentificationMid;  // this application's key among the family's
    static std::string identification;        // package identification sent in the version check
    static std::string google_play_uri;
    static std::string app_store_uri;
    static std::string loginID;
    static std::string session;  // never logged
    static std::optional<Account> account;
    static std::optional<Profile> currentProfile;
    static std::string phase;

    // Back to the defaults. The application never calls it; tests that run a start-up twice do.
    static void ResetToDefaults();
};
