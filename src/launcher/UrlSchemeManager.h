#pragma once
// The link with the family launcher: the launcher's message read when the link is created, and
// the messages delivered on every return from the background. Minimal for now.

#include "engine/core/Component.h"
#include "engine/core/Event.h"

#include <string>

class UrlSchemeManager : public Component {
public:
    std::string Message;
    Event<const std::string&> sendMassage;

    void OnCreate() override;
    // The platform delivers the launcher's message when the application comes back to the front.
    void DeliverMessage(const std::string& message);

    // Where the desktop build finds the message handed over by the launcher (command line or
    // automation); read when the link is created.
    static inline std::string pendingLaunchMessage;
};
