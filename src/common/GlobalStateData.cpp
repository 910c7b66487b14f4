/*
 * Gives the process-wide state its storage and its starting values, and can put those values back.
 * The state is plain static data, so code reads and writes it directly without an instance.
 */
#include "common/GlobalStateData.h"

#include "BuildSettings.h"

float GlobalStateData::ScreenResolutionWidth = 1280;
float GlobalStateData::ScreenResolutionHeight = 720;
std::int32_t GlobalStateData::DiviceResolutionWidth = 1280;
std::int32_t GlobalStateData::DiviceResolutionHeight = 720;
std::string GlobalStateData::version = "v1.0";
std::string GlobalStateData::appIdentificationMid = "Songs";
std::string GlobalStateData::identification = "com.fernco.tinyquest.pobo_songs";
// The id in this link repeats identification; a changed package name has to be changed in both.
std::string GlobalStateData::google_play_uri = "market://details?id=com.fernco.tinyquest.pobo_songs";
std::string GlobalStateData::app_store_uri = BuildSettings::AppStoreUri;
std::string GlobalStateData::loginID;
std::string GlobalStateData::session;
std::optional<Account> GlobalStateData::account;
std::optional<Profile> GlobalStateData::currentProfile;
std::string GlobalStateData::phase = "beta";

// Repeats the initial values above by hand, so a default changed there must be changed here too,
// or a second start-up begins differently from the first.
void GlobalStateData::ResetToDefaults() {
    ScreenResolutionWidth = 1280;
    ScreenResolutionHeight = 720;
    DiviceResolutionWidth = 1280;
    DiviceResolutionHeight = 720;
    version = "v1.0";
    appIdentificationMid = "Songs";
    identification = "com.fernco.tinyquest.pobo_songs";
    google_play_uri = "market://details?id=com.fernco.tinyquest.pobo_songs";
    app_store_uri = BuildSettings::AppStoreUri;
    loginID.clear();
    session.clear();
    account.reset();
    currentProfile.reset();
    phase = "beta";
}
