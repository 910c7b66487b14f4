/*
 * Runs the server calls of start-up and turns each answer into an event or a callback. Every call
 * fills a request, hands it to WebRequestManager::Send and returns; the rest happens in the lambda
 * when the answer arrives. The calls are linked through GlobalStateData: AccountInfo and
 * ProfileList read the session from it at the moment they are called, so it has to be stored there
 * after the login and before either of them.
 */
#include "net/WebServerManager.h"

#include "common/ApplicationRestart.h"
#include "common/CommonExtension.h"
#include "common/GlobalStateData.h"
#include "common/TextLanguage.h"
#include "engine/core/Log.h"
#include "net/AccountInfoGetReq.h"
#include "net/AccountLoginAppleReq.h"
#include "net/AccountLoginGoogleReq.h"
#include "net/ProfileListReq.h"
#include "net/VersionCheckReq.h"
#include "net/WebRequestManager.h"
#include "ui/MessageBoxPopup.h"

#include <optional>

namespace {
// A delivered answer without a body has no record to read: the callers treat it as a failed
// request.
template <class Answer>
std::string NoAnswerReason(const std::optional<Answer>& answer, const std::string& errorMessage) {
    // The transport's own text comes first. A delivered answer without a body arrives with an
    // empty text, so the reason is built from the message type of a default record; with an answer
    // and no error the result is empty.
    if (!errorMessage.empty()) return errorMessage;
    if (!answer) return MsgTypeName(Answer{}.msgType) + ": the answer has no body";
    return {};
}

void RestartApplication() { ApplicationRestart::Request(); }
}  // namespace

WebServerManager& WebServerManager::Instance() {
    // Never deleted, so the `this` held by a request's lambda stays valid however late the answer
    // comes.
    if (!_instance) _instance = new WebServerManager();  // lives for the whole process
    return *_instance;
}

WebServerManager::WebServerManager() {
    versionCheckEnd.Add([](const std::string&, const std::string&) {});
    loginEnd.Add([](const std::string&, const std::string&) {});
}

void WebServerManager::VersionCheck() {
    VersionCheckReq request;
    request.appIdentificationMid = GlobalStateData::appIdentificationMid;
    request.identification = GlobalStateData::identification;
    request.version = GlobalStateData::version;
    request.osType = RunningOsType();
    WebRequestManager::Send(request, [this](bool success, std::optional<VersionCheckAck> answer,
                                            const std::string& errorMessage) {
        if (!success || !answer) {
            // Listeners hear of the failure before the box is shown. In this case the second
            // argument is an error text, not a phase, so they must check the result first.
            versionCheckEnd(std::string(TransportError), NoAnswerReason(answer, errorMessage));
            MessageBoxPopup::ShowNetworkFailure(CommonExtension::ToLocalizedText("DNS_FAILURE"), &RestartApplication);
            return;
        }
        // Error codes are not filtered here: a listener gets "NONE" for success and any other name
        // for a refusal, and has to tell them apart itself.
        versionCheckEnd(ErrCodeName(answer->errCode), answer->phase);
    });
}

// Shared by both logins. Request needs an accId member and an Answer with errCode and session. The
// definition is visible only in this file, so a further login needs its forwarding method here.
template <class Request>
void WebServerManager::Login(const std::string& loginID) {
    Request request;
    request.accId = loginID;
    using Answer = typename Request::Answer;
    WebRequestManager::Send(request, [this](bool success, std::optional<Answer> answer, const std::string& errorMessage) {
        if (!success || !answer) {
            loginEnd(std::string(TransportError), NoAnswerReason(answer, errorMessage));
            MessageBoxPopup::ShowNetworkFailure(CommonExtension::ToLocalizedText("DNS_FAILURE"), &RestartApplication);
            return;
        }
        // The session is only passed on, not stored, and it comes with whatever code the server
        // gave.
        loginEnd(ErrCodeName(answer->errCode), answer->session);
    });
}

void WebServerManager::googleLogin(const std::string& loginID) { Login<AccountLoginGoogleReq>(loginID); }

void WebServerManager::AppleLogin(const std::string& loginID) { Login<AccountLoginAppleReq>(loginID); }

void WebServerManager::AccountInfo(std::function<void(const AccountInfoGetAck&)> callback) {
    AccountInfoGetReq request;
    request.session = GlobalStateData::session;
    WebRequestManager::Send(request, [this, callback = std::move(callback)](bool success,
                                                                            std::optional<AccountInfoGetAck> answer,
                                                                            const std::string& errorMessage) {
        if (!success || !answer) {
            Log::Error("AccountInfo: {}", NoAnswerReason(answer, errorMessage));
            MessageBoxPopup::ShowNetworkFailure(CommonExtension::ToLocalizedText("DNS_FAILURE"), &RestartApplication);
            return;
        }
        // Unlike the two events, an error code ends the call here, and neither the stored account
        // nor the language changes.
        if (answer->errCode != ErrCode::NONE) {
            Log::Error("AccountInfo: {}", ErrCodeName(answer->errCode));
            ShowMessageBox(CommonExtension::ToLocalizedText("DNS_FAILURE_RECONNECT"));
            return;
        }
        GlobalStateData::account = answer->account;
        TextLanguage::Set(answer->account.sysLang);
        // Calling an empty std::function throws; with this check the call can also be made just to
        // refresh the account and language.
        if (callback) callback(*answer);
    });
}

void WebServerManager::ProfileList(std::function<void(const ProfileListAck&)> callback) {
    ProfileListReq request;
    request.session = GlobalStateData::session;
    WebRequestManager::Send(request, [this, callback = std::move(callback)](bool success,
                                                                            std::optional<ProfileListAck> answer,
                                                                            const std::string& errorMessage) {
        if (!success || !answer) {
            Log::Error("ProfileList: {}", NoAnswerReason(answer, errorMessage));
            MessageBoxPopup::ShowNetworkFailure(CommonExtension::ToLocalizedText("DNS_FAILURE"), &RestartApplication);
            return;
        }
        if (answer->errCode != ErrCode::NONE) {
            Log::Error("ProfileList: {}", ErrCodeName(answer->errCode));
            ShowMessageBox(CommonExtension::ToLocalizedText("DNS_FAILURE_RECONNECT"));
            return;
        }
        // Nothing is stored globally here. The reference is to this lambda's own answer, so the
        // callback must copy whatever it wants to keep.
        if (callback) callback(*answer);
    });
}

void WebServerManager::ShowMessageBox(const std::string& message) {
    MessageBoxPopup::ShowMessageBox(message, &RestartApplication);
}
