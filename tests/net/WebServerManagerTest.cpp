/*
 * Runs the five calls of WebServerManager against scripted answers and checks what each ends in:
 * an event, a callback or a message box. A test sets the reply with Answer, makes the call, then
 * runs engine frames until a result can be observed, since nothing arrives before frames run. The
 * table test sends its calls through Run, which gathers the outcome in a Seen; the tests about
 * order, log and restart connect observers of their own. GlobalStateData, LocalizedTextManager and
 * MessageBoxPopup are static state shared by calls and checks, so a test must set or clear what it
 * compares before it makes a call.
 */
#include "app/AppManager.h"
#include "common/CommonExtension.h"
#include "engine/core/Event.h"
#include "engine/core/FindObjects.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "masterdata/LocalizedTextManager.h"
#include "net/WebServerManager.h"
#include "scenes/SceneRegistry.h"

#include "NetFixture.h"

namespace {
enum class Call { VersionCheck, GoogleLogin, AppleLogin, AccountInfo, ProfileList };

// Labels for SCOPED_TRACE, so that a failure inside a loop tells which call it belongs to. The
// return after the switch is reached only with a value outside the enumeration.
const char* CallName(Call call) {
    switch (call) {
        case Call::VersionCheck: return "VersionCheck";
        case Call::GoogleLogin: return "googleLogin";
        case Call::AppleLogin: return "AppleLogin";
        case Call::AccountInfo: return "AccountInfo";
        case Call::ProfileList: return "ProfileList";
    }
    return "";
}

// Decides which half of the table's expectations applies to a call. It names the two callback
// calls and takes the rest as event calls, so a new enumerator counts as one that raises an event
// until it is excluded here.
bool RaisesEvent(Call call) { return call != Call::AccountInfo && call != Call::ProfileList; }

// The members an answer to the call carries besides its code.
std::string AnswerMembers(Call call) {
    switch (call) {
        case Call::VersionCheck: return R"("phase":"dev")";
        case Call::GoogleLogin:
        // The session differs from the "tok-0" of SetUp, so an event text of "tok-1" can only have
        // come from this answer.
        case Call::AppleLogin: return R"("email":"","session":"tok-1")";
        // The language check tells something only while sysLang differs from English, which is set
        // before the call.
        case Call::AccountInfo: return R"("account":{"accId":"demo","currProf":"Mina","sysLang":14,"useCellular":1})";
        case Call::ProfileList: return R"("profiles":[{"profName":"Jun","avatar":2},{"profName":"Mina","avatar":1}])";
    }
    return "";
}

// What one call ended in.
struct Seen {
    int events = 0;
    std::string result, text;  // of the last event
    std::string boxWhenRaised;  // the box requested when the event ran
    int callbacks = 0;
    bool accountStoredBeforeCallback = false;
    std::int32_t languageInCallback = 0;
    std::vector<std::string> profileNames;
};

class WebServerManagerTest : public NetFixture {
protected:
    // The fixed version and session make the request bodies predictable; the request test compares
    // them as whole strings.
    void SetUp() override {
        NetFixture::SetUp();
        LocalizedTextManager::SetLanguage(LocalizedTextManager::English);
        GlobalStateData::version = "v9.8.7";
        GlobalStateData::session = "tok-0";
    }

    // Makes the call with observers on both events, and runs frames until it has ended in an
    // event, a callback or a box.
    Seen Run(Call call) {
        Seen seen;
        auto& server = WebServerManager::Instance();
        // One observer serves both events, so events is their sum: a call that raised
        // versionCheckEnd as well as loginEnd would give 2 and fail the check for exactly 1.
        auto observe = [&seen](const std::string& result, const std::string& text) {
            ++seen.events;
            seen.result = result;
            seen.text = text;
            seen.boxWhenRaised = MessageBoxPopup::message;
        };
        Connection version = Connect(server.versionCheckEnd, observe);
        Connection login = Connect(server.loginEnd, observe);
        switch (call) {
            case Call::VersionCheck: server.VersionCheck(); break;
            case Call::GoogleLogin: server.googleLogin("demo"); break;
            case Call::AppleLogin: server.AppleLogin("demo"); break;
            case Call::AccountInfo:
                server.AccountInfo([&seen](const AccountInfoGetAck& answer) {
                    ++seen.callbacks;
                    // Compared here and not after Run, since afterwards an account stored too late
                    // would look the same as one stored in time.
                    seen.accountStoredBeforeCallback = GlobalStateData::account == answer.account;
                    seen.languageInCallback = LocalizedTextManager::Language();
                });
                break;
            case Call::ProfileList:
                server.ProfileList([&seen](const ProfileListAck& answer) {
                    ++seen.callbacks;
                    for (const Profile& profile : answer.profiles) seen.profileNames.push_back(profile.profName);
                });
                break;
        }
        // The box is the third way to end: an account or profile call that fails runs no callback
        // and raises no event, and without this condition the wait would last until it gave up.
        EXPECT_TRUE(RunUntil([&] { return seen.events || seen.callbacks || !MessageBoxPopup::message.empty(); }));
        // The wait stops at the first sign of an end. The extra frames give a surplus event or
        // callback the chance to show up in the counts.
        Engine::RunFrames(3);
        return seen;
    }
};

// A null key gives the empty string, which is what a cleared MessageBoxPopup::message holds, so
// "no box" and "this box" can be checked by the same comparison.
std::string Box(const char* key) { return key ? CommonExtension::ToLocalizedText(key) : std::string(); }
}  // namespace

// Each call against each kind of answer. The event calls pass the code on and judge nothing; the
// account and profile calls go on only with NONE and otherwise show a box that restarts.
TEST_F(WebServerManagerTest, EveryCallEndsInItsEventCallbackOrBox) {
    // Code is a complete answer with errCode, NoErrCode has only the call's own members,
    // InvalidJson lacks its closing brace, and Empty sends no bytes.
    enum class Body { Code, NoErrCode, InvalidJson, Empty };
    struct Row {
        const char* name;
        int status;
        Body body;
        int errCode;
        // The time-out row carries an otherwise good answer, status 200 with errCode 0, so its 2s
        // must outlast the transport's waiting time or the row would end like NONE.
        std::chrono::milliseconds delay;
        const char* eventResult;     // of version check and login
        const char* eventTextHas;    // in the event's second text; null: the answer's value
        const char* eventBox;        // box after the event of version check and login; null: none
        const char* callbackBox;     // box of account and profiles; null: the callback ran instead
    };
    // Two kinds of failure meet here. When the transport fails, both groups of calls show
    // DNS_FAILURE and the event says "Error". When the server's code is not NONE, only the
    // callback calls show a box, and the event carries the code: 1002 by its name, 4242 as digits
    // because it has none, a missing errCode as "UNKNOWN".
    const Row rows[] = {
        {"NONE", 200, Body::Code, 0, 0ms, "NONE", nullptr, nullptr, nullptr},
        {"time-out", 200, Body::Code, 0, 2s, "Error", "timed out", "DNS_FAILURE", "DNS_FAILURE"},
        {"HTTP 500 with a JSON body", 500, Body::Code, 0, 0ms, "Error", "HTTP status 500", "DNS_FAILURE", "DNS_FAILURE"},
        {"invalid JSON", 200, Body::InvalidJson, 0, 0ms, "Error", "not valid JSON", "DNS_FAILURE", "DNS_FAILURE"},
        {"no errCode", 200, Body::NoErrCode, 0, 0ms, "UNKNOWN", nullptr, nullptr, "DNS_FAILURE_RECONNECT"},
        {"empty body", 200, Body::Empty, 0, 0ms, "Error", "no body", "DNS_FAILURE", "DNS_FAILURE"},
        {"1002", 200, Body::Code, 1002, 0ms, "SYS_VERSION_UPGRADE_REQUIRED", nullptr, nullptr, "DNS_FAILURE_RECONNECT"},
        {"unknown code", 200, Body::Code, 4242, 0ms, "4242", nullptr, nullptr, "DNS_FAILURE_RECONNECT"},
    };
    for (Call call : {Call::VersionCheck, Call::GoogleLogin, Call::AppleLogin, Call::AccountInfo, Call::ProfileList}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(CallName(call)) + ", " + row.name);
            // Each of the 40 combinations starts afresh. A box left by the row before would end
            // the wait in Run at once, and a successful AccountInfo leaves an account and language
            // 14 behind, which the next row would take for its own.
            Engine::Reset();
            MakeTransport();
            MessageBoxPopup::message.clear();
            GlobalStateData::account.reset();
            LocalizedTextManager::SetLanguage(LocalizedTextManager::English);
            std::string body;
            switch (row.body) {
                // For the row 1002 and ProfileList this gives {"errCode":1002,"profiles":[...]}:
                // the members are there even with a bad code, so a callback that ran regardless
                // would have data to show.
                case Body::Code: body = "{\"errCode\":" + std::to_string(row.errCode) + "," + AnswerMembers(call) + "}"; break;
                case Body::NoErrCode: body = "{" + AnswerMembers(call) + "}"; break;
                // Only the last brace is missing, and errCode 0 stands readable at the front. The
                // call must still end as a transport error and not act on the part that can be
                // read.
                case Body::InvalidJson: body = "{\"errCode\":0," + AnswerMembers(call); break;
                case Body::Empty: break;
            }
            Answer({row.status, body, row.delay});

            const Seen seen = Run(call);
            if (RaisesEvent(call)) {
                EXPECT_EQ(seen.events, 1);
                EXPECT_EQ(seen.result, row.eventResult);
                // Without an expected fragment the text must be the answer's own value, whatever
                // the code: a Google login answered with 4242 raises "4242" together with "tok-1".
                if (row.eventTextHas)
                    EXPECT_NE(seen.text.find(row.eventTextHas), std::string::npos) << seen.text;
                else
                    EXPECT_EQ(seen.text, call == Call::VersionCheck ? "dev" : "tok-1");
                EXPECT_EQ(seen.boxWhenRaised, "") << "the event comes before the box";
                EXPECT_EQ(MessageBoxPopup::message, Box(row.eventBox));
            } else {
                EXPECT_EQ(seen.events, 0);
                EXPECT_EQ(seen.callbacks, row.callbackBox ? 0 : 1);
                EXPECT_EQ(MessageBoxPopup::message, Box(row.callbackBox));
                // An account may be stored only by an AccountInfo that succeeded. For the other
                // combinations the account must still be empty and the language still English.
                const bool stored = call == Call::AccountInfo && !row.callbackBox;
                EXPECT_EQ(GlobalStateData::account.has_value(), stored);
                EXPECT_EQ(LocalizedTextManager::Language(), stored ? 14 : LocalizedTextManager::English);
            }
            if (call == Call::AccountInfo && !row.callbackBox) {
                EXPECT_TRUE(seen.accountStoredBeforeCallback);
                EXPECT_EQ(seen.languageInCallback, 14) << "the language follows the account before the callback";
            }
            if (call == Call::ProfileList && !row.callbackBox) {
                EXPECT_EQ(seen.profileNames, (std::vector<std::string>{"Jun", "Mina"}));
            }
            // Every box of these calls restarts the application when confirmed.
            if (!MessageBoxPopup::message.empty()) {
                EXPECT_TRUE(static_cast<bool>(MessageBoxPopup::onClickYes));
                EXPECT_FALSE(MessageBoxPopup::isMultiButton);
            }
        }
    }
}

// Bodies are compared as exact strings, so the order of the members counts as well as their
// values.
TEST_F(WebServerManagerTest, RequestsAreBuiltFromTheGlobalState) {
    MakeTransport();
    DeviceOverrides::SetPlatform(RuntimePlatform::LinuxPlayer);
    struct Case {
        Call call;
        const char* body;
    };
    // The cases keep only a pointer into this string, so it has to outlive them.
    const std::string versionCheck = "{\"msgType\":1101,\"appIdentificationMid\":\"" + GlobalStateData::appIdentificationMid +
                                     "\",\"identification\":\"" + GlobalStateData::identification +
                                     "\",\"version\":\"v9.8.7\",\"osType\":0}";
    const Case cases[] = {
        {Call::VersionCheck, versionCheck.c_str()},
        {Call::GoogleLogin, R"({"msgType":1203,"accId":"demo"})"},
        {Call::AppleLogin, R"({"msgType":1201,"accId":"demo"})"},
        {Call::AccountInfo, R"({"msgType":1205,"session":"tok-0"})"},
        {Call::ProfileList, R"({"msgType":1303,"session":"tok-0"})"},
    };
    // The answer matters only in that it lets Run finish; what is checked is the request.
    Answer({200, R"({"errCode":0})"});
    for (const Case& c : cases) {
        SCOPED_TRACE(CallName(c.call));
        Run(c.call);
        // Calling back() on an empty container is undefined, hence ASSERT. Posts accumulate over
        // the loop, so the last one belongs to the call just made.
        ASSERT_FALSE(Posts().empty());
        EXPECT_EQ(Posts().back().body, c.body);
    }
}

// The event's subscribers run first; a box one of them requests is replaced by this one's.
TEST_F(WebServerManagerTest, TransportFailureRaisesTheEventThenRequestsTheLastBox) {
    MakeTransport();
    // The body alone would mean success; the failure has to come from status 503.
    Answer({503, R"({"errCode":0})"});
    auto& server = WebServerManager::Instance();
    std::vector<std::string> order;
    Connection version = Connect(server.versionCheckEnd, [&order](const std::string& result, const std::string&) {
        order.push_back("versionCheckEnd " + result);
        // Leaves a box of its own behind, so that finding DNS_FAILURE afterwards proves the
        // manager's request came later than the event.
        MessageBoxPopup::ShowMessageBox("subscriber's box", nullptr);
    });
    Connection login = Connect(server.loginEnd, [&order](const std::string& result, const std::string&) {
        order.push_back("loginEnd " + result);
    });
    server.VersionCheck();
    ASSERT_TRUE(RunUntil([&] { return !order.empty(); }));
    EXPECT_EQ(order, std::vector<std::string>{"versionCheckEnd Error"});
    EXPECT_EQ(MessageBoxPopup::message, CommonExtension::ToLocalizedText("DNS_FAILURE"));

    // With the old entry still in place the next wait would end before the login had been
    // answered.
    order.clear();
    server.googleLogin("demo");
    ASSERT_TRUE(RunUntil([&] { return !order.empty(); }));
    EXPECT_EQ(order, std::vector<std::string>{"loginEnd Error"}) << "a login never raises versionCheckEnd";
}

TEST_F(WebServerManagerTest, SessionsNeverReachTheLogOrTheErrorText) {
    MakeTransport();
    // With logging off the captured text could be empty and the search for the token would prove
    // nothing.
    Log::SetEnabled(true);
    std::string text;
    Connection login = Connect(WebServerManager::Instance().loginEnd,
                               [&text](const std::string&, const std::string& second) { text = second; });
    const char* secret = "SECRET-TOKEN-77";
    // Both bodies are cut off, the first inside the token's string and the second after the comma
    // behind it, so parsing stops once within the token and once past it. An error text that
    // quoted the input near the stop would give the token away.
    for (const std::string& body : {std::string(R"({"errCode":0,"session":"SECRET-TOKEN-77)"),
                                    std::string(R"({"errCode":0,"session":"SECRET-TOKEN-77",)")}) {
        text.clear();
        testing::internal::CaptureStderr();
        Answer({200, body});
        WebServerManager::Instance().googleLogin("demo");
        RunUntil([&] { return !text.empty(); });
        // The second route to the log: the token is now part of the request that AccountInfo
        // sends, not of the answer.
        GlobalStateData::session = secret;
        WebServerManager::Instance().AccountInfo(nullptr);
        // There is no callback to wait for, so a condition that is never met lets frames run for
        // the full 100 ms.
        RunUntil([] { return false; }, 100ms);
        const std::string logged = testing::internal::GetCapturedStderr();
        EXPECT_NE(text.find("not valid JSON"), std::string::npos) << text;
        EXPECT_EQ(text.find(secret), std::string::npos) << text;
        EXPECT_EQ(logged.find(secret), std::string::npos) << logged;
    }
    Log::SetEnabled(false);
}

// Confirming the box restarts the application once: one manager and one transport again.
TEST_F(WebServerManagerTest, ConfirmingTheFailureBoxRestartsTheApplication) {
    DeviceOverrides::SetReachability(NetworkReachability::ReachableViaLocalAreaNetwork);
    // The late answer makes the version check time out once the waiting time has been shortened
    // below.
    Answer({200, R"({"errCode":0})", 2s});
    RegisterScenes(StartOptions{});
    SceneManager::LoadScene("AppManagerScene", LoadSceneMode::Single);
    ASSERT_TRUE(RunUntil([] { return AppManager::_instance && WebRequestManager::instance; }));
    AppManager* first = AppManager::_instance;
    // Has to happen before the version check goes out, otherwise that request would still run with
    // the longer waiting time.
    WebRequestManager::instance->delayTime = shortDelayTime;

    // The manager's own start sends the version check, in the frame after its creation.
    int failures = 0;
    Connection version = Connect(WebServerManager::Instance().versionCheckEnd,
                                 [&failures](const std::string& result, const std::string&) {
                                     failures += result == WebServerManager::TransportError;
                                 });
    // Waits for the popup's scene and not just for the requested message, so the box is really
    // loaded before it is confirmed.
    ASSERT_TRUE(RunUntil([] { return SceneManager::GetScenesByName(MessageBoxPopup::SceneName).size() > 0; }));
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(MessageBoxPopup::message, CommonExtension::ToLocalizedText("DNS_FAILURE"));

    // Calls the stored handler directly in place of a click on the button.
    MessageBoxPopup::onClickYes();
    ASSERT_TRUE(RunUntil([first] { return AppManager::_instance && AppManager::_instance != first; }));
    Engine::RunFrames(5);
    // Inactive objects are included, so a manager left over from before the restart would be
    // counted even if it had been switched off.
    EXPECT_EQ(FindObjectsOfType<AppManager>(IncludeInactive::Yes).size(), 1u);
    EXPECT_EQ(FindObjectsOfType<WebRequestManager>(IncludeInactive::Yes).size(), 1u);
    EXPECT_EQ(WebRequestManager::instance->Object().GetComponent<AppManager>(), AppManager::_instance);
}
