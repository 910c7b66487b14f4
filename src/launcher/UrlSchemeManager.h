#pragma once
// The link with the family launcher: the launcher's message read when the link is created, and
// again on every return from the background, told to the subscribers of sendMassage.

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "launcher/IdentificationInfo.h"

#include <string>

class UrlSchemeManager : public Component {
public:
    std::string Message;
    Event<const std::string&> sendMassage;

    void OnCreate() override;
    void OnDestroy() override;
    bool HasInstalled(const IdentificationInfo& info) const;

    // The desktop stand-in for the launcher plugin's message store: the message handed over at
    // start (command line) or on a return to the front (automation). Reading takes it.
    static inline std::string launcherInbox;

private:
    void OnApplicationPause(bool paused);
    HandlerId pauseHandler = 0;
};
