#pragma once
// The server calls of start-up: version check, login, account and profiles. Each call builds its
// request from the global state, sends it through the transport and ends in an event (version
// check, login) or a callback (account, profiles). A failed request, and a delivered answer
// without a body, show the "DNS_FAILURE" box whose confirmation restarts the application; an
// account or profile answer with an error code shows "DNS_FAILURE_RECONNECT", which restarts too,
// since the start-up cannot go on without them. The order of the calls belongs to the
// application manager.

#include "engine/core/Event.h"
#include "net/AccountInfoGetAck.h"
#include "net/ProfileListAck.h"

#include <functional>
#include <string>

class WebServerManager {
public:
    // Result text of both events: "Error" when the request failed, otherwise the member name of the
    // answer's errCode (digits for a code outside the enumeration).
    static constexpr const char* TransportError = "Error";

    static inline WebServerManager* _instance = nullptr;
    static WebServerManager& Instance();

    // (result, phase); on a failure (TransportError, the error text).
    Event<const std::string&, const std::string&> versionCheckEnd;
    // (result, session); on a failure (TransportError, the error text).
    Event<const std::string&, const std::string&> loginEnd;

    void VersionCheck();
    // The login of start-up, on every platform.
    void googleLogin(const std::string& loginID);
    void AppleLogin(const std::string& loginID);
    // Called only for an answer with NONE, after the account is stored and the interface language
    // follows it.
    void AccountInfo(std::function<void(const AccountInfoGetAck&)> callback);
    // Called only for an answer with NONE.
    void ProfileList(std::function<void(const ProfileListAck&)> callback);
    // The one-button box whose confirmation restarts the application.
    void ShowMessageBox(const std::string& message);

private:
    WebServerManager();
    template <class Request>
    void Login(const std::string& loginID);
};
