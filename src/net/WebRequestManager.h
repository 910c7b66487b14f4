#pragma once
// The request transport; lives on the application manager's object. Minimal for now: the phase
// and the network questions other parts ask.

#include "BuildSettings.h"
#include "engine/core/Component.h"

#include <string>

class WebRequestManager : public Component {
public:
    static inline WebRequestManager* instance = nullptr;

    // The phase a new transport starts with (a build setting; --phase on the desktop).
    static inline std::string defaultPhase = BuildSettings::DefaultPhase;
    std::string phase = defaultPhase;

    static bool IsNetwork();
    static bool IsWifiNetwork();

    void OnCreate() override;
    void OnDestroy() override;
};
