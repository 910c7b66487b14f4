/*
 * Drives the web transport through real posts to a loopback server and checks what its callbacks
 * get, and when. A test makes a transport, sets the server's reply, sends a request and runs
 * frames until the callback has filled an outcome record, which is then compared with a table row
 * or a fixed expectation. The transport must exist before the send, and the reply must be set
 * before frames run, because the server picks it when the post arrives. Later tests cover the
 * phase that picks the endpoint, the transport's lifetime, its endpoint table and the network
 * queries.
 */
#include "engine/core/FindObjects.h"
#include "engine/core/Time.h"
#include "net/AccountInfoGetReq.h"
#include "net/AccountLoginAppleReq.h"
#include "net/AccountLoginGoogleReq.h"
#include "net/ProfileListReq.h"
#include "net/SongsAddFavoritesReq.h"
#include "net/SongsListFavoritesReq.h"
#include "net/SongsRemoveFavoritesReq.h"
#include "net/VersionCheckReq.h"

#include "NetFixture.h"

#include <atomic>
#include <optional>

namespace {
// What one Send handed its callback, and how often.
struct Outcome {
    int calls = 0;
    // Engine frame in which the callback ran. Two outcomes can be ordered by it, which the fixed
    // time step would not spoil.
    std::uint64_t frame = 0;
    bool success = false;
    std::optional<VersionCheckAck> answer;
    std::string error;
};

// Leaves osType at the record's own default. Tests that care about a field change it on the
// returned copy.
VersionCheckReq AnyRequest() {
    VersionCheckReq request;
    request.appIdentificationMid = "Songs";
    request.identification = "org.example.songs";
    request.version = "v1.2.3";
    return request;
}

// The callback holds the outcome by reference, so the outcome must stay alive until the callback
// has run or can no longer run. Counting with ++ rather than setting a flag is what lets a test
// tell one call from two.
void SendTo(Outcome& outcome, const VersionCheckReq& request = AnyRequest()) {
    WebRequestManager::Send(request, [&outcome](bool success, std::optional<VersionCheckAck> answer,
                                                const std::string& error) {
        ++outcome.calls;
        outcome.frame = Time::FrameCount();
        outcome.success = success;
        outcome.answer = std::move(answer);
        outcome.error = error;
    });
}

// What any Send handed its callback, whatever its record.
struct AnyOutcome {
    int calls = 0;
    bool success = false;
    bool hasAnswer = false;
    // Stays NONE when no record was delivered, so it means something only together with hasAnswer.
    ErrCode errCode = ErrCode::NONE;
    std::string error;
};

// Exchange keeps the whole version-check answer and checks the single call itself. ExchangeAs
// works for any request type but keeps only the parts that all answer records share, and leaves
// the check of the call count to its caller.
class WebRequestManagerTest : public NetFixture {
protected:
    // Sends one request and runs frames until its callback has run, then a few more so that a
    // second call would show.
    Outcome Exchange(const VersionCheckReq& request = AnyRequest()) {
        Outcome outcome;
        SendTo(outcome, request);
        EXPECT_TRUE(RunUntil([&] { return outcome.calls > 0; })) << "no callback";
        Engine::RunFrames(3);
        EXPECT_EQ(outcome.calls, 1);
        return outcome;
    }

    // Request::Answer names the record that the reply is parsed into, so the request type alone
    // selects the parser under test.
    template <class Request>
    static AnyOutcome ExchangeAs() {
        AnyOutcome outcome;
        // A default-constructed request is enough here, as the server's reply does not depend on
        // what was posted.
        WebRequestManager::Send(Request{}, [&outcome](bool success, std::optional<typename Request::Answer> answer,
                                                      const std::string& error) {
            ++outcome.calls;
            outcome.success = success;
            outcome.hasAnswer = answer.has_value();
            if (answer) outcome.errCode = answer->errCode;
            outcome.error = error;
        });
        EXPECT_TRUE(RunUntil([&] { return outcome.calls > 0; })) << "no callback";
        Engine::RunFrames(3);
        return outcome;
    }

    // One exchange of every answer record the application reads, by its name.
    static std::vector<std::pair<std::string, AnyOutcome>> ExchangeAsEveryRecord() {
        // Elements of a braced list are evaluated from left to right, so these are eight complete
        // exchanges, one after the other. All get the same reply, because the fixture keeps it
        // until the next Answer.
        return {
            {"VersionCheckAck", ExchangeAs<VersionCheckReq>()},
            {"AccountLoginGoogleAck", ExchangeAs<AccountLoginGoogleReq>()},
            {"AccountLoginAppleAck", ExchangeAs<AccountLoginAppleReq>()},
            {"AccountInfoGetAck", ExchangeAs<AccountInfoGetReq>()},
            {"ProfileListAck", ExchangeAs<ProfileListReq>()},
            {"SongsAddFavoritesAck", ExchangeAs<SongsAddFavoritesReq>()},
            {"SongsListFavoritesAck", ExchangeAs<SongsListFavoritesReq>()},
            {"SongsRemoveFavoritesAck", ExchangeAs<SongsRemoveFavoritesReq>()},
        };
    }
};
}  // namespace

TEST_F(WebRequestManagerTest, AnswersAndFaultsReachTheCallbackOnce) {
    // The default phase is beta, so requests arrive at /beta. No reply is set for that path, so
    // the server falls back to the one given to Answer.
    MakeTransport();
    struct Case {
        const char* name;
        Reply reply;
        bool success;
        bool hasAnswer;
        ErrCode errCode;
        const char* phase;
        const char* errorHas;  // in the error text; empty: no error text at all
    };
    // The brackets balance, so this is well-formed JSON and nothing but its depth of 10000 can be
    // the reason for refusal.
    const std::string deep = std::string(10000, '[') + std::string(10000, ']');
    // Success means that the exchange worked, not that the server agreed: errCode 1002 is still a
    // success with a record, while status 500 fails even with a readable body. An empty body
    // succeeds without a record. 4294967296 is 2^32, one more than 32 bits can hold. The last row
    // delays its reply by 3 s against a transport limit of 1 s, so the time-out comes first.
    const Case cases[] = {
        {"answer", {200, R"({"msgType":1102,"errCode":0,"phase":"dev"})"}, true, true, ErrCode::NONE, "dev", ""},
        {"unknown members are ignored", {200, R"({"errCode":0,"extra":{"a":[1]},"phase":"prod"})"}, true, true,
         ErrCode::NONE, "prod", ""},
        {"no errCode reads UNKNOWN", {200, R"({"msgType":1102,"phase":"dev"})"}, true, true, ErrCode::UNKNOWN, "dev", ""},
        {"error code is a delivered answer", {200, R"({"msgType":1102,"errCode":1002,"phase":"beta"})"}, true, true,
         ErrCode::SYS_VERSION_UPGRADE_REQUIRED, "beta", ""},
        {"code outside the enumeration is kept", {200, R"({"errCode":4242})"}, true, true, static_cast<ErrCode>(4242),
         "", ""},
        {"empty body gives no record", {200, ""}, true, false, ErrCode::UNKNOWN, "", ""},
        {"204 gives no record", {204, ""}, true, false, ErrCode::UNKNOWN, "", ""},
        {"HTTP 500 with a JSON body is a failure", {500, R"({"errCode":0,"phase":"dev"})"}, false, false,
         ErrCode::UNKNOWN, "", "HTTP status 500"},
        {"HTTP 404", {404, "not here"}, false, false, ErrCode::UNKNOWN, "", "HTTP status 404"},
        {"invalid JSON", {200, R"({"errCode":0,"phase":)"}, false, false, ErrCode::UNKNOWN, "", "not valid JSON"},
        {"not UTF-8", {200, "{\"phase\":\"\xff\xfe\"}"}, false, false, ErrCode::UNKNOWN, "", "not valid JSON"},
        {"wrong member type", {200, R"({"errCode":0,"phase":5})"}, false, false, ErrCode::UNKNOWN, "", "\"phase\""},
        {"code beyond 32 bits", {200, R"({"errCode":4294967296})"}, false, false, ErrCode::UNKNOWN, "", "\"errCode\""},
        {"not an object", {200, R"([{"errCode":0}])"}, false, false, ErrCode::UNKNOWN, "", "VersionCheckAck"},
        {"nested too deep", {200, deep}, false, false, ErrCode::UNKNOWN, "", "nested deeper"},
        {"body over the cap", {200, std::string(WebRequestManager::maxAnswerBytes + 1, ' ')}, false, false,
         ErrCode::UNKNOWN, "", "VERSION_CHECK_REQ"},
        {"time-out", {200, R"({"errCode":0})", 3s}, false, false, ErrCode::UNKNOWN, "", "timed out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Answer(c.reply);
        const Outcome outcome = Exchange();
        EXPECT_EQ(outcome.success, c.success) << outcome.error;
        // Must stop the test on a mismatch, since the block below reads through the optional.
        ASSERT_EQ(outcome.answer.has_value(), c.hasAnswer);
        if (c.hasAnswer) {
            EXPECT_EQ(outcome.answer->errCode, c.errCode);
            EXPECT_EQ(outcome.answer->phase, c.phase);
            // Holds also for replies without a msgType, such as the one with errCode 4242: the
            // record then keeps the value it was constructed with.
            EXPECT_EQ(outcome.answer->msgType, MsgType::VERSION_CHECK_ACK);
        }
        if (*c.errorHas)
            EXPECT_NE(outcome.error.find(c.errorHas), std::string::npos) << outcome.error;
        else
            EXPECT_EQ(outcome.error, "");
    }
}

// A hostile server's answers, sent to every record: each ends in its request's callback, once, as a
// failure that says why (or, with members merely missing, as the record's constructor values).
TEST_F(WebRequestManagerTest, HostileAnswersReachEveryCallback) {
    MakeTransport();
    struct Case {
        const char* name;
        const char* body;
        const char* errorHas;  // empty: a delivered answer whose errCode reads UNKNOWN
    };
    // Each body goes to all eight records, so the faults sit in members they share or in the
    // document itself. The range check covers members that no record reads, such as "x", and comes
    // before the check of shape: a bare 1e400 is reported as beyond range, not as a non-object.
    // 2e308 is just above the largest double, about 1.8e308.
    const Case cases[] = {
        {"number beyond double range", R"({"msgType":1102,"errCode":0,"phase":"dev","x":1e400})", "beyond"},
        {"negative number beyond range", R"({"errCode":0,"favorites":[-1e400]})", "beyond"},
        {"beyond range deep in junk", R"({"errCode":0,"junk":[{"a":[{"b":[2e308]}]}]})", "beyond"},
        {"msgType as text", R"({"msgType":"1102","errCode":0})", "\"msgType\""},
        {"errCode as a boolean", R"({"errCode":false})", "\"errCode\""},
        {"errCode as a fraction", R"({"errCode":0.5})", "\"errCode\""},
        {"errCode as an object", R"({"errCode":{"errCode":0}})", "\"errCode\""},
        {"a string", R"("errCode")", "not a JSON object"},
        {"null", "null", "not a JSON object"},
        {"a number", "1e400", "beyond"},
        {"two objects", R"({"errCode":0}{"errCode":0})", "not valid JSON"},
        {"missing members", "{}", ""},
        {"missing members, unknown ones nested", R"({"x":{"y":[null,{"z":-0.0}]}})", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Answer({200, c.body});
        for (const auto& [record, outcome] : ExchangeAsEveryRecord()) {
            SCOPED_TRACE(record);
            EXPECT_EQ(outcome.calls, 1);
            // A row that expects no error text expects success with a record, and a row with error
            // text expects neither.
            EXPECT_EQ(outcome.success, !*c.errorHas) << outcome.error;
            EXPECT_EQ(outcome.hasAnswer, !*c.errorHas);
            if (*c.errorHas)
                EXPECT_NE(outcome.error.find(c.errorHas), std::string::npos) << outcome.error;
            else
                EXPECT_EQ(outcome.errCode, ErrCode::UNKNOWN);
        }
    }
}

// Junk in the members a record reads fails that record, naming the member.
TEST_F(WebRequestManagerTest, JunkInNestedMembersFailsItsRecord) {
    MakeTransport();
    struct Case {
        const char* body;
        const char* record;
        const char* errorHas;
    };
    // Each row names the one record whose result is checked in full. The number 1e19 fits a
    // double, so it gets past the range check on the document and has to be refused by the member
    // itself. In the second profiles row the first element is good, which shows that one bad
    // element fails the whole record. In the last row the error must name "session", although
    // "phase" is null.
    const Case cases[] = {
        {R"({"errCode":0,"account":[]})", "AccountInfoGetAck", "\"account\""},
        {R"({"errCode":0,"account":{"sysLang":"14"}})", "AccountInfoGetAck", "\"sysLang\""},
        {R"({"errCode":0,"account":{"useCellular":1e19}})", "AccountInfoGetAck", "\"useCellular\""},
        {R"({"errCode":0,"profiles":{"0":{}}})", "ProfileListAck", "\"profiles\""},
        {R"({"errCode":0,"profiles":[{"profName":"a"},{"profName":{}}]})", "ProfileListAck", "\"profName\""},
        {R"({"errCode":0,"profiles":[[]]})", "ProfileListAck", "\"profiles\""},
        {R"({"errCode":0,"favorites":[1,"2"]})", "SongsListFavoritesAck", "\"favorites\""},
        {R"({"errCode":0,"favorites":[1.5]})", "SongsListFavoritesAck", "\"favorites\""},
        {R"({"errCode":0,"favorites":{"1":1}})", "SongsListFavoritesAck", "\"favorites\""},
        {R"({"errCode":0,"session":["s"]})", "AccountLoginGoogleAck", "\"session\""},
        {R"({"errCode":0,"phase":null,"session":7})", "AccountLoginAppleAck", "\"session\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        Answer({200, c.body});
        for (const auto& [record, outcome] : ExchangeAsEveryRecord()) {
            EXPECT_EQ(outcome.calls, 1) << record;
            // Other records may ignore the member and succeed, so for them just the single
            // callback is checked.
            if (record != c.record) continue;
            EXPECT_FALSE(outcome.success);
            EXPECT_NE(outcome.error.find(c.errorHas), std::string::npos) << outcome.error;
        }
    }
}

// A redirect is a failed request, whatever its status and address: the body, session and all, is
// posted nowhere else, and the error names where the answer pointed.
TEST_F(WebRequestManagerTest, RedirectsAreFailuresAndNothingGoesElsewhere) {
    MakeTransport();
    TestServer elsewhere;
    // Atomic because the handler runs on the server's threads while the test reads the count on
    // its own.
    std::atomic<int> reached{0};
    const auto answerThere = [&reached](const httplib::Request&, httplib::Response& response) {
        ++reached;
        response.set_content(R"({"errCode":0,"phase":"elsewhere"})", "application/json");
    };
    elsewhere.Http().Post(".*", answerThere);
    // HTTP clients commonly turn a post into a GET when they follow a 301, 302 or 303, so a
    // handler for posts alone would miss that.
    elsewhere.Http().Get(".*", answerThere);
    elsewhere.Start();
    // A good answer waits at the redirect target on the same server, so following the redirect
    // would show up as a success and as an extra post.
    AnswerOn("/same", {200, R"({"errCode":0,"phase":"same"})"});
    int sent = 0;
    for (const int status : {301, 302, 303, 307, 308}) {
        for (const std::string& location : {elsewhere.Url("/beta"), server.Url("/same"), std::string("/same")}) {
            SCOPED_TRACE(std::to_string(status) + " to " + location);
            Answer({status, R"({"errCode":0,"phase":"redirected"})", 0ms, location});
            const Outcome outcome = Exchange();
            ++sent;
            EXPECT_FALSE(outcome.success);
            EXPECT_FALSE(outcome.answer.has_value());
            EXPECT_NE(outcome.error.find("HTTP status " + std::to_string(status) + " redirects to " + location),
                      std::string::npos)
                << outcome.error;
        }
    }
    // A 3xx status without a Location is a failure too, and its error has just the status to name.
    Answer({304, ""});
    const Outcome noAddress = Exchange();
    ++sent;
    EXPECT_FALSE(noAddress.success);
    EXPECT_NE(noAddress.error.find("HTTP status 304"), std::string::npos) << noAddress.error;
    EXPECT_EQ(reached.load(), 0);
    const auto posts = Posts();
    // Five statuses times three addresses make 15 requests, and the 304 makes 16. A followed post
    // to /same would raise the count and break the path check below.
    EXPECT_EQ(posts.size(), static_cast<std::size_t>(sent)) << "each request posted once, to its endpoint";
    for (const Posted& post : posts) EXPECT_EQ(post.path, "/beta");
}

TEST_F(WebRequestManagerTest, RequestIsOneJsonObjectInFieldOrderWithNumbersForEnumerations) {
    MakeTransport();
    Answer({200, R"({"errCode":0})"});
    VersionCheckReq request = AnyRequest();
    request.osType = OsType::Android;
    request.version = "v1.0 \xc3\xa9";  // UTF-8 goes out as it is
    Exchange(request);
    const auto posts = Posts();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].path, "/beta");
    EXPECT_EQ(posts[0].contentType, "application/json");
    // The body is compared as text, so member order, spacing and number format all count. osType
    // comes last although it was set first above, and Android is written as 2.
    EXPECT_EQ(posts[0].body, "{\"msgType\":1101,\"appIdentificationMid\":\"Songs\",\"identification\":"
                             "\"org.example.songs\",\"version\":\"v1.0 \xc3\xa9\",\"osType\":2}");
}

TEST_F(WebRequestManagerTest, EachRequestGoesToThePhaseCurrentWhenItIsSent) {
    auto& transport = MakeTransport("beta");
    // The delay of 300 ms stays well below the transport's limit of 1 s, so this answer is late
    // but does not time out.
    AnswerOn("/beta", {200, R"({"phase":"from beta"})", 300ms});
    AnswerOn("/prod", {200, R"({"phase":"from prod"})"});
    Outcome first, second;
    SendTo(first);
    // Changed before any frame has run. A transport that looked up the phase when the transfer
    // started, rather than in Send, could post both requests to /prod.
    transport.phase = "prod";
    SendTo(second);
    ASSERT_TRUE(RunUntil([&] { return first.calls && second.calls; }));
    // With value_or a missing answer shows as a phase mismatch instead of a read from an empty
    // optional.
    EXPECT_EQ(first.answer.value_or(VersionCheckAck{}).phase, "from beta");
    EXPECT_EQ(second.answer.value_or(VersionCheckAck{}).phase, "from prod");
    // Requests run side by side: the quick one is not held behind the slow one.
    EXPECT_LT(second.frame, first.frame);

    transport.phase = "dev";
    // The dev address in the fixture has no path of its own, so the post arrives at the root.
    AnswerOn("/", {200, R"({"phase":"from dev"})"});
    EXPECT_EQ(Exchange().answer.value_or(VersionCheckAck{}).phase, "from dev");
    EXPECT_EQ(Posts().back().path, "/");
}

TEST_F(WebRequestManagerTest, FailuresBeforeSendingStillCallBackOnceAndLater) {
    // The fixture's table has dev, alpha, beta and prod, so this phase finds no address.
    auto& transport = MakeTransport("staging");
    Outcome noEndpoint;
    SendTo(noEndpoint);
    EXPECT_EQ(noEndpoint.calls, 0) << "never inside Send";
    ASSERT_TRUE(RunUntil([&] { return noEndpoint.calls > 0; }));
    EXPECT_FALSE(noEndpoint.success);
    EXPECT_NE(noEndpoint.error.find("no endpoint for the phase \"staging\""), std::string::npos) << noEndpoint.error;

    transport.phase = "beta";
    VersionCheckReq notUtf8 = AnyRequest();
    notUtf8.version = "v\xff";
    const Outcome refused = Exchange(notUtf8);
    EXPECT_FALSE(refused.success);
    EXPECT_NE(refused.error.find("not valid UTF-8"), std::string::npos) << refused.error;
    // Covers both failures above: neither the unknown phase nor the bad text led to a post.
    EXPECT_TRUE(Posts().empty()) << "nothing altered goes out";

    // Destroyed in this frame (a restart), then gone.
    SceneObject::Destroy(&transport.Object());
    // The first pass sends while the destruction has been requested but no frame has run since,
    // the second after a frame has carried it out. Both must be refused alike.
    for (int frame = 0; frame < 2; ++frame) {
        Outcome noTransport;
        SendTo(noTransport);
        // Unlike the failures above, this one is reported before Send returns, as there is no
        // transport left to deliver it in a later frame.
        EXPECT_EQ(noTransport.calls, 1);
        EXPECT_FALSE(noTransport.success);
        EXPECT_NE(noTransport.error.find("no live transport"), std::string::npos) << noTransport.error;
        Engine::RunFrame();
    }
}

TEST_F(WebRequestManagerTest, TransportDestroyedWhileRequestRunsCallsNothing) {
    auto& transport = MakeTransport();
    Answer({200, R"({"errCode":0})", 200ms});
    Outcome outcome;
    SendTo(outcome);
    // Gives the request a frame to get under way, so that the transport is destroyed with a
    // transfer running rather than before it began.
    Engine::RunFrame();
    SceneObject::Destroy(&transport.Object());
    Engine::RunFrame();
    EXPECT_EQ(WebRequestManager::instance, nullptr);
    // Long enough for the answer to arrive.
    RunUntil([] { return false; }, 600ms);
    // The wait of 600 ms is three times the reply's delay, so a callback that outlived its
    // transport would have run by now and raised the count.
    EXPECT_EQ(outcome.calls, 0);
}

TEST_F(WebRequestManagerTest, SecondTransportRemovesTheObjectItIsOn) {
    auto& first = MakeTransport();
    auto& secondObject = SceneObject::Create("Second");
    // Taken before the component is added, because the plain reference cannot be used to ask about
    // the object once it is gone.
    const WeakRef<SceneObject> second(&secondObject);
    secondObject.AddComponent<WebRequestManager>();
    EXPECT_FALSE(second) << "gone at once";
    Engine::RunFrame();
    EXPECT_EQ(WebRequestManager::instance, &first);
    // Inactive objects are counted as well, so a second transport that was merely switched off
    // would be noticed.
    EXPECT_EQ(FindObjectsOfType<WebRequestManager>(IncludeInactive::Yes).size(), 1u);
}

TEST_F(WebRequestManagerTest, EndpointTableFollowsTheBuildSettings) {
    // Calls the function that builds the table, since SetUp has replaced the defaultUrls member
    // with loopback addresses.
    const auto urls = WebRequestManager::DefaultUrls();
    ASSERT_EQ(urls.size(), 4u);
    EXPECT_EQ(urls.at("dev"), BuildSettings::DevServer);
    for (const char* phase : {"alpha", "beta", "prod"})
        EXPECT_EQ(urls.at(phase), std::string(BuildSettings::FamilyServer) + "/" + phase);
    // Read from a fresh instance, because MakeTransport shortens the delay on the transports it
    // makes.
    EXPECT_EQ(WebRequestManager().delayTime, 5);
}

TEST_F(WebRequestManagerTest, NetworkQuestionsFollowTheDeviceReachability) {
    struct Case {
        NetworkReachability reachability;
        bool network, carrier, wifi;
    };
    // The general question is true for either kind of connection, and the other two tell the kinds
    // apart. No transport is made here, so the answers come from the device state alone.
    for (const Case& c : {Case{NetworkReachability::NotReachable, false, false, false},
                          Case{NetworkReachability::ReachableViaCarrierDataNetwork, true, true, false},
                          Case{NetworkReachability::ReachableViaLocalAreaNetwork, true, false, true}}) {
        DeviceOverrides::SetReachability(c.reachability);
        EXPECT_EQ(WebRequestManager::IsNetwork(), c.network);
        EXPECT_EQ(WebRequestManager::IsCarrierNetwork(), c.carrier);
        EXPECT_EQ(WebRequestManager::IsWifiNetwork(), c.wifi);
    }
}
