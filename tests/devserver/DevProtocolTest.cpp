// The protocol answered over real POSTs to the development server on 127.0.0.1.
#include "devserver/DevProtocol.h"
#include "devserver/DevServer.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <functional>
#include <sstream>
#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace {
using Json = nlohmann::ordered_json;

// The ordered JSON type keeps members as they arrived, so the result shows the order on the wire.
// Only the top level is listed; a nested record such as "account" needs a call of its own.
std::vector<std::string> Keys(const Json& object) {
    std::vector<std::string> keys;
    for (const auto& item : object.items()) keys.push_back(item.key());
    return keys;
}

// The cast to unsigned char is needed because std::toupper is undefined for negative values, which
// a plain char may hold.
std::string UpperCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The order counts: the list is compared with what Keys returns for an account record.
const std::vector<std::string> AccountKeys = {"accId",     "email",    "currProf", "earnedStar",
                                              "spentStar", "createTm", "sysLang",  "useCellular"};

// Each test talks to a real server running on its own thread, backed by a database in a temporary
// folder. The server answers through the protocol, and the protocol works on the store, so they
// are built in the order store, protocol, server and taken down in reverse.
class DevProtocolTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder and its file are made before Start, which registers the file routes on that
        // folder.
        std::filesystem::create_directories(folder / "publish");
        std::ofstream(folder / "publish" / "hello.txt") << "hello";
        Start();
    }
    void TearDown() override { Stop(); }

    // A failed ASSERT returns from Start only, leaving the later members empty; Stop copes with
    // that. The options and the favourites cap are parameters so that a test can restart with
    // other limits.
    void Start(DevProtocolOptions options = {}, int maxFavorites = AccountStore::DefaultMaxFavorites) {
        auto opened = AccountStore::Open(folder / "accounts.sqlite", maxFavorites);
        ASSERT_TRUE(opened) << opened.Error();
        // The store lives on the heap, so its address stays the same for the protocol built on it
        // in the next line.
        store = std::make_unique<AccountStore>(std::move(opened).Value());
        protocol = std::make_unique<DevProtocol>(*store, options);
        server = std::make_unique<DevServer>();
        ASSERT_TRUE(server->RegisterFileRoutes(folder / "publish"));
        server->RegisterProtocolRoutes(*protocol);
        // Port 0 lets the system pick a free one, so test runs side by side don't collide. Binding
        // happens before the thread starts, so the port is known when Start returns.
        auto bound = server->Bind(0);
        ASSERT_TRUE(bound) << bound.Error();
        port = *bound;
        thread = std::thread([this] { server->Run(); });
    }
    // Stopping makes Run return, and only after the join is it certain that no server code still
    // uses the protocol or the store. The checks allow a call after a Start that failed halfway.
    void Stop() {
        if (server) server->Stop();
        if (thread.joinable()) thread.join();
        server.reset();
        protocol.reset();
        store.reset();
    }
    // The temporary folder stays, and with it accounts.sqlite. What the protocol and the server
    // held in memory is lost, and the port may change.
    void Restart(DevProtocolOptions options = {}, int maxFavorites = AccountStore::DefaultMaxFavorites) {
        Stop();
        Start(options, maxFavorites);
    }

    httplib::Result Post(const std::string& body, const std::string& path = "/",
                         const std::string& contentType = "application/json") const {
        // A new client for each request means that no connection is shared between threads or
        // outlives a restart, and the current port is read each time. The time-outs turn a hanging
        // server into a failed test.
        httplib::Client client("127.0.0.1", port);
        client.set_connection_timeout(5);
        client.set_read_timeout(10);
        return client.Post(path.c_str(), body, contentType.c_str());
    }
    // The answer to a request that reaches the protocol: HTTP 200 with one JSON object.
    Json Call(const Json& request, const std::string& path = "/") const {
        auto response = Post(request.dump(), path);
        if (!response) {
            // ASSERT macros can't be used here because they return without a value. The empty
            // object lets the caller's checks fail one by one instead of ending the test program.
            ADD_FAILURE() << "no answer from " << path;
            return Json::object();
        }
        EXPECT_EQ(response->status, 200) << response->body;
        EXPECT_EQ(response->get_header_value("Content-Type"), "application/json");
        // With exceptions switched off, a body that can't be parsed gives a discarded value, which
        // is not an object and so fails the next check.
        Json answer = Json::parse(response->body, nullptr, false);
        EXPECT_TRUE(answer.is_object()) << response->body;
        return answer.is_object() ? answer : Json::object();
    }
    // Both 1203 and 1201 log in. The default of -1 keeps an answer without errCode from passing as
    // success, and a missing session comes back as empty text.
    std::string Login(const std::string& accId, int msgType = 1203) const {
        Json answer = Call({{"msgType", msgType}, {"accId", accId}});
        EXPECT_EQ(answer.value("errCode", -1), 0) << answer.dump();
        return answer.value("session", std::string());
    }

    // Declared first and therefore destroyed last, after the members that use files in it.
    TempFolder folder;
    std::unique_ptr<AccountStore> store;
    std::unique_ptr<DevProtocol> protocol;
    std::unique_ptr<DevServer> server;
    // Must be joined before it is destroyed, as the destructor of a running std::thread ends the
    // program; TearDown does so through Stop.
    std::thread thread;
    int port = 0;
};
}  // namespace

TEST_F(DevProtocolTest, AnswersEveryRecordWithItsMembersInOrder) {
    Json version = Call({{"msgType", 1101}, {"appIdentificationMid", "Songs"}, {"identification", "org.songs"},
                         {"version", "v1.0.0"}, {"osType", 0}});
    EXPECT_EQ(version, Json({{"msgType", 1102}, {"errCode", 0}, {"phase", "dev"}}));

    // Both login types must lead to the same records. No favourite is added in either pass, so the
    // list is empty both times.
    for (int loginType : {1203, 1201}) {
        SCOPED_TRACE(loginType);
        Json login = Call({{"msgType", loginType}, {"accId", AccountStore::DemoAccountId}});
        EXPECT_EQ(Keys(login), (std::vector<std::string>{"msgType", "errCode", "email", "session"}));
        // An answer carries the request's number plus one: 1203 is answered by 1204, and 1201 by
        // 1202.
        EXPECT_EQ(login["msgType"], loginType + 1);
        EXPECT_EQ(login["errCode"], 0);
        const std::string session = login["session"];
        // 64 hex digits make 256 bits. The letters must be lower case, which the refusal of an
        // upper-case session in the next test builds on.
        EXPECT_EQ(session.size(), 64u);
        EXPECT_EQ(session.find_first_not_of("0123456789abcdef"), std::string::npos) << session;

        Json account = Call({{"msgType", 1205}, {"session", session}});
        EXPECT_EQ(Keys(account), (std::vector<std::string>{"msgType", "errCode", "account"}));
        EXPECT_EQ(account["msgType"], 1206);
        EXPECT_EQ(account["errCode"], 0);
        EXPECT_EQ(Keys(account["account"]), AccountKeys);
        EXPECT_EQ(account["account"]["accId"], AccountStore::DemoAccountId);
        EXPECT_EQ(account["account"]["email"], login["email"]);
        EXPECT_EQ(account["account"]["sysLang"], AccountStore::EnglishLanguage);

        Json profiles = Call({{"msgType", 1303}, {"session", session}});
        EXPECT_EQ(Keys(profiles), (std::vector<std::string>{"msgType", "errCode", "profiles"}));
        EXPECT_EQ(profiles["msgType"], 1304);
        EXPECT_EQ(profiles["errCode"], 0);
        // An ASSERT, because the checks below index both profiles.
        ASSERT_EQ(profiles["profiles"].size(), 2u);
        for (const Json& profile : profiles["profiles"]) {
            EXPECT_EQ(Keys(profile),
                      (std::vector<std::string>{"msgType", "profName", "birthYear", "gender", "avatar", "createTm"}));
            // Every profile repeats the msgType of the answer that holds it, 1304, rather than
            // having a number of its own.
            EXPECT_EQ(profile["msgType"], 1304);
        }
        EXPECT_NE(profiles["profiles"][0]["profName"], profiles["profiles"][1]["profName"]);
        // The account's current profile is one of its own, so the start-up finds it.
        EXPECT_EQ(account["account"]["currProf"], profiles["profiles"][0]["profName"]);

        Json favorites = Call({{"msgType", 1703}, {"session", session}});
        EXPECT_EQ(favorites, Json({{"msgType", 1704}, {"errCode", 0}, {"favorites", Json::array()}}));
    }
}

TEST_F(DevProtocolTest, RefusesRequestsItCannotAnswer) {
    // A valid session lets the rows about songsMid fail for that field alone.
    const std::string session = Login(AccountStore::DemoAccountId);
    struct Case {
        const char* name;
        Json request;
        Json answer;
    };
    // A refused account request still carries a complete record, with empty texts and zeros, so a
    // client can read the same members on success and on failure.
    const Json emptyAccount = {{"accId", ""},      {"email", ""},     {"currProf", ""}, {"earnedStar", 0},
                               {"spentStar", 0},   {"createTm", ""},  {"sysLang", 0},   {"useCellular", 0}};
    // Without a usable msgType there is no matching answer type, so the reply has msgType 0 and
    // none of the members of a specific record.
    const Json invalid = {{"msgType", 0}, {"errCode", 1001}};
    // 1003 stands for a session that is absent, empty or unknown, 1004 for a field of the wrong
    // type, out of range, or required and missing. The large numbers catch silent truncation:
    // 4294968397 is 2^32 + 1101 and would pass as a version check if cut to 32 bits, and 2^40
    // would become song 0.
    const std::vector<Case> cases = {
        {"unknown msgType", {{"msgType", 4242}}, invalid},
        {"missing msgType", {{"session", session}}, invalid},
        {"msgType as text", {{"msgType", "1101"}}, invalid},
        {"msgType of an answer", {{"msgType", 1102}}, invalid},
        {"msgType past 32 bits", {{"msgType", 4294968397LL}}, invalid},
        {"wrong session, account", {{"msgType", 1205}, {"session", "0123"}},
         {{"msgType", 1206}, {"errCode", 1003}, {"account", emptyAccount}}},
        {"no session, account", {{"msgType", 1205}}, {{"msgType", 1206}, {"errCode", 1003}, {"account", emptyAccount}}},
        {"empty session, profiles", {{"msgType", 1303}, {"session", ""}},
         {{"msgType", 1304}, {"errCode", 1003}, {"profiles", Json::array()}}},
        {"session in upper case", {{"msgType", 1303}, {"session", UpperCase(session)}},
         {{"msgType", 1304}, {"errCode", 1003}, {"profiles", Json::array()}}},
        {"wrong session, list favourites", {{"msgType", 1703}, {"session", "x"}},
         {{"msgType", 1704}, {"errCode", 1003}, {"favorites", Json::array()}}},
        {"wrong session, add favourite", {{"msgType", 1701}, {"session", "x"}, {"songsMid", 3}},
         {{"msgType", 1702}, {"errCode", 1003}}},
        {"wrong session, remove favourite", {{"msgType", 1705}, {"session", "x"}, {"songsMid", 3}},
         {{"msgType", 1706}, {"errCode", 1003}}},
        {"session as a number", {{"msgType", 1205}, {"session", 7}},
         {{"msgType", 1206}, {"errCode", 1004}, {"account", emptyAccount}}},
        {"login without accId", {{"msgType", 1203}}, {{"msgType", 1204}, {"errCode", 1004}, {"email", ""}, {"session", ""}}},
        {"login with empty accId", {{"msgType", 1201}, {"accId", ""}},
         {{"msgType", 1202}, {"errCode", 1004}, {"email", ""}, {"session", ""}}},
        {"login with numeric accId", {{"msgType", 1203}, {"accId", 12}},
         {{"msgType", 1204}, {"errCode", 1004}, {"email", ""}, {"session", ""}}},
        {"login with an overlong accId", {{"msgType", 1203}, {"accId", std::string(300, 'a')}},
         {{"msgType", 1204}, {"errCode", 1004}, {"email", ""}, {"session", ""}}},
        {"add without songsMid", {{"msgType", 1701}, {"session", session}}, {{"msgType", 1702}, {"errCode", 1004}}},
        {"add with songsMid past 32 bits", {{"msgType", 1701}, {"session", session}, {"songsMid", 1LL << 40}},
         {{"msgType", 1702}, {"errCode", 1004}}},
        {"remove with songsMid as text", {{"msgType", 1705}, {"session", session}, {"songsMid", "3"}},
         {{"msgType", 1706}, {"errCode", 1004}}},
        {"version with numeric version", {{"msgType", 1101}, {"version", 1}},
         {{"msgType", 1102}, {"errCode", 1004}, {"phase", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json answer = Call(c.request);
        EXPECT_EQ(answer, c.answer);
        // Compares the names in sequence as well, so a refusal must list its members in the same
        // order as the expected record.
        EXPECT_EQ(Keys(answer), Keys(c.answer));
    }
    // None of them changed anything.
    EXPECT_EQ(Call({{"msgType", 1703}, {"session", session}})["favorites"], Json::array());
}

// These requests fail before any msgType is looked at, so the error is an HTTP status and not an
// errCode inside a 200 answer.
TEST_F(DevProtocolTest, AnswersBadBodiesWithAnHttpStatus) {
    struct Case {
        const char* name;
        std::string body;
        std::string contentType;
        int status;
    };
    // The ill-formed text has the byte C3, which opens a two-byte UTF-8 character, followed by 28,
    // which can't continue one. The long body carries 70 * 1024 = 71680 letters, so it passes the
    // cap although it is valid JSON.
    const std::vector<Case> cases = {
        {"not JSON", "msgType=1101", "application/json", 400},
        {"empty body", "", "application/json", 400},
        {"a list", "[1101]", "application/json", 400},
        {"a text", "\"1101\"", "application/json", 400},
        {"cut short", R"({"msgType":1101)", "application/json", 400},
        {"two objects", R"({"msgType":1101}{"msgType":1101})", "application/json", 400},
        {"ill-formed UTF-8", "{\"msgType\":1203,\"accId\":\"\xC3\x28\"}", "application/json", 400},
        {"over the cap", R"({"msgType":1101,"version":")" + std::string(70u << 10, 'v') + "\"}", "application/json", 413},
        {"form content type", R"({"msgType":1101})", "application/x-www-form-urlencoded", 415},
        {"plain text content type", R"({"msgType":1101})", "text/plain", 415},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto response = Post(c.body, "/", c.contentType);
        ASSERT_TRUE(response);
        EXPECT_EQ(response->status, c.status) << response->body;
    }
    // Parameters after the media type must not matter; comparing the whole header value with
    // "application/json" would refuse this request.
    auto withCharset = Post(R"({"msgType":1101})", "/", "application/json; charset=utf-8");
    ASSERT_TRUE(withCharset);
    EXPECT_EQ(withCharset->status, 200);
}

namespace {
struct EarlyAnswer {
    std::string statusLine;  // empty when nothing came
    // Counts whole pieces, including any chunk framing, but not the head. Bytes that were sent may
    // still sit in socket buffers, so this is more than the server has read.
    std::uint64_t bodyBytesSent = 0;
    bool closedAfterIt = false;  // the server ended the connection instead of reading on
};

// Sends `head` and then body bytes without end (each piece framed by `frame`), until the server
// answers or closes, or `most` bytes have gone out; then reads the answer.
EarlyAnswer SendUnendingBody(int port, const std::string& head, const std::function<std::string(std::string_view)>& frame,
                             std::uint64_t most) {
    EarlyAnswer result;
    // A plain socket, because the test must choose the framing itself, notice an answer in the
    // middle of the body and count what went out until then.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Five seconds for each blocked send or receive, so a server that neither reads nor answers
    // can't hang the test.
    timeval limit{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        // The status line is still empty here, so the caller's comparison with the expected status
        // fails.
        return result;
    }
    // Framed once and sent again and again. For Chunked, 16384 bytes become "4000", a line break,
    // the data and another line break: 16392 bytes per piece.
    const std::string piece = frame(std::string(16u << 10, 'v'));
    // MSG_NOSIGNAL matters because the server is expected to close early: writing to a closed
    // connection would otherwise raise SIGPIPE and end the test program.
    bool sending = ::send(fd, head.data(), head.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(head.size());
    while (sending && result.bodyBytesSent < most) {
        pollfd readable{fd, POLLIN, 0};
        // A time-out of 0 only looks and doesn't wait. Without this look before each piece, the
        // loop would keep sending after the answer had come.
        if (::poll(&readable, 1, 0) != 0) break;  // an answer, or the end
        // A short or failed send ends the loop too, and that piece is not counted.
        sending = ::send(fd, piece.data(), piece.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(piece.size());
        if (sending) result.bodyBytesSent += piece.size();
    }
    std::string answer;
    char buffer[4096];
    // The answer may come in several parts, so it is collected until the server closes the
    // connection or a receive fails.
    for (ssize_t got; (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<std::size_t>(got));
    result.closedAfterIt = errno != EAGAIN && errno != EWOULDBLOCK;  // not the receive time-out
    // Without a line break, find returns npos and the whole text is taken; with no answer the line
    // stays empty.
    result.statusLine = answer.substr(0, answer.find("\r\n"));
    ::close(fd);
    return result;
}

// One chunk of HTTP's chunked coding: the size in hex, the data, and a line break after each.
// "abc" becomes "3\r\nabc\r\n". The closing chunk of size 0 is never sent, so the body has no end.
std::string Chunked(std::string_view bytes) {
    std::ostringstream hex;
    hex << std::hex << bytes.size();
    return hex.str() + "\r\n" + std::string(bytes) + "\r\n";
}
// For bodies whose length is set by the head, or not given at all; it has the same signature as
// Chunked so that both fit the table.
std::string Unframed(std::string_view bytes) { return std::string(bytes); }
}  // namespace

// A body is counted as it arrives and refused once it passes the cap, however it is framed and
// wherever it is sent (413 from the protocol, 400 from a route that takes no body); the server then
// closes the connection rather than read the rest as requests.
TEST_F(DevProtocolTest, RefusesAnOverlongBodyWhileItArrives) {
    // 64 MiB, or 4096 plain pieces of 16 KiB. The limit is far above the cap because socket
    // buffers accept data that the server never reads.
    const std::uint64_t most = 64u << 20;  // the server must answer long before this much is sent
    const std::string json = "Content-Type: application/json\r\n";
    struct Case {
        const char* name;
        std::string head;
        std::function<std::string(std::string_view)> frame;
        std::string status;
    };
    // In the second row the head already ends with a chunk size, 40000000 in hex, which is 1 GiB;
    // the raw pieces are the inside of that single chunk. This shows that the cap holds within a
    // chunk, not just between chunks. The same size is declared as Content-Length in the fourth
    // row.
    const std::vector<Case> cases = {
        {"chunked", "POST / HTTP/1.1\r\nHost: x\r\n" + json + "Transfer-Encoding: chunked\r\n\r\n", Chunked, "HTTP/1.1 413"},
        {"one chunk of 1 GiB", "POST /beta HTTP/1.1\r\nHost: x\r\n" + json + "Transfer-Encoding: chunked\r\n\r\n40000000\r\n",
         Unframed, "HTTP/1.1 413"},
        {"no length, up to the end", "POST / HTTP/1.1\r\nHost: x\r\n" + json + "\r\n", Unframed, "HTTP/1.1 413"},
        {"declared over the cap", "POST / HTTP/1.1\r\nHost: x\r\n" + json + "Content-Length: 1073741824\r\n\r\n", Unframed,
         "HTTP/1.1 413"},
        {"chunked to another path", "POST /gamma HTTP/1.1\r\nHost: x\r\n" + json + "Transfer-Encoding: chunked\r\n\r\n",
         Chunked, "HTTP/1.1 400"},
        {"chunked PUT", "PUT / HTTP/1.1\r\nHost: x\r\n" + json + "Transfer-Encoding: chunked\r\n\r\n", Chunked, "HTTP/1.1 400"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EarlyAnswer answer = SendUnendingBody(port, c.head, c.frame, most);
        // The first 12 characters are the protocol version and the code, as in "HTTP/1.1 413"; the
        // wording after them is left open.
        EXPECT_EQ(answer.statusLine.substr(0, 12), c.status) << answer.statusLine;
        // If the server never answered, the loop would stop only at or above this limit, so
        // reaching it is the failure.
        EXPECT_LT(answer.bodyBytesSent, most) << "the server read on past its cap";
        EXPECT_TRUE(answer.closedAfterIt);
    }
    EXPECT_EQ(Call({{"msgType", 1101}})["errCode"], 0);  // and it still answers
}

TEST_F(DevProtocolTest, AnswersTheSameOnEveryPhasePathAndStillServesFiles) {
    const std::string session = Login(AccountStore::DemoAccountId);
    // The phase stays "dev" even on /prod, so the path doesn't choose it. The session was made on
    // "/" and must be accepted on the other paths too.
    for (const std::string path : {"/", "/alpha", "/beta", "/prod"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(Call({{"msgType", 1101}}, path), Json({{"msgType", 1102}, {"errCode", 0}, {"phase", "dev"}}));
        EXPECT_EQ(Call({{"msgType", 1205}, {"session", session}}, path)["errCode"], 0);
    }
    // Paths must match exactly, so one below /alpha is unknown. The text file exists, but only for
    // GET.
    for (const std::string path : {"/gamma", "/alpha/x", "/hello.txt"}) {
        auto response = Post(R"({"msgType":1101})", path);
        ASSERT_TRUE(response);
        EXPECT_EQ(response->status, 404) << path;
    }
    httplib::Client client("127.0.0.1", port);
    auto file = client.Get("/hello.txt");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->body, "hello");
}

TEST_F(DevProtocolTest, UpgradeRequiredAnswersTheVersionCheckWith1002) {
    Restart({.upgradeRequired = true});
    // The same version gets errCode 0 in the first test, so the option decides and not the number
    // sent. The phase is still filled in, unlike in a 1004 answer.
    EXPECT_EQ(Call({{"msgType", 1101}, {"version", "v1.0.0"}}),
              Json({{"msgType", 1102}, {"errCode", 1002}, {"phase", "dev"}}));
    EXPECT_EQ(Call({{"msgType", 1203}, {"accId", "demo"}})["errCode"], 0);  // the rest still works
}

TEST_F(DevProtocolTest, FavouritesAddListRemoveRoundTrip) {
    // A cap of 3 is small enough to be reached with a few calls at the end of the test.
    Restart({}, /*maxFavorites=*/3);
    const std::string session = Login(AccountStore::DemoAccountId);
    // Logging in with a new id creates a second account, used to show that lists and removals
    // don't cross over.
    const std::string other = Login("another-device");
    auto change = [&](int msgType, int songsMid, const std::string& token) {
        return Call({{"msgType", msgType}, {"session", token}, {"songsMid", songsMid}});
    };
    auto list = [&](const std::string& token) { return Call({{"msgType", 1703}, {"session", token}})["favorites"]; };

    EXPECT_EQ(change(1701, 7, session), Json({{"msgType", 1702}, {"errCode", 0}}));
    EXPECT_EQ(change(1701, 3, session)["errCode"], 0);
    // A duplicate is refused without moving the song: 7 keeps its place before 3.
    EXPECT_EQ(change(1701, 7, session)["errCode"], 1009);  // already there
    EXPECT_EQ(list(session), Json({7, 3}));                // in the order added
    EXPECT_EQ(list(other), Json::array());                 // per account

    EXPECT_EQ(change(1705, 7, session), Json({{"msgType", 1706}, {"errCode", 0}}));
    EXPECT_EQ(change(1705, 7, session)["errCode"], 1307);  // not there any more
    EXPECT_EQ(change(1705, 3, other)["errCode"], 1307);    // another account's song
    EXPECT_EQ(list(session), Json({3}));

    // Negative ids are accepted. Song 3 is the only one left at this point, so -5 and 9 fill the
    // three places and 11 is the one too many.
    EXPECT_EQ(change(1701, -5, session)["errCode"], 0);
    EXPECT_EQ(change(1701, 9, session)["errCode"], 0);
    EXPECT_EQ(change(1701, 11, session)["errCode"], 1008);  // the cap
    // The refused song leaves no trace, and the removed 7 gives back its place in the cap.
    EXPECT_EQ(list(session), Json({3, -5, 9}));
}

TEST_F(DevProtocolTest, AnUnknownLoginIdGetsANewAccountWithTwoDemoProfiles) {
    const std::string session = Login("0f3c9a7e5b1d42c8a6e0f9b3d7c5a1e2");
    Json account = Call({{"msgType", 1205}, {"session", session}})["account"];
    EXPECT_EQ(account["accId"], "0f3c9a7e5b1d42c8a6e0f9b3d7c5a1e2");
    EXPECT_EQ(account["sysLang"], AccountStore::EnglishLanguage);
    Json profiles = Call({{"msgType", 1303}, {"session", session}})["profiles"];
    ASSERT_EQ(profiles.size(), 2u);
    // The new account starts with its first profile chosen, just as the demo account does.
    EXPECT_EQ(account["currProf"], profiles[0]["profName"]);

    // The same id logs into the same account, not a second one.
    Call({{"msgType", 1701}, {"session", session}, {"songsMid", 4}});
    // Uses the other login type on purpose: both must find the same account, as the favourite
    // added through the first session shows.
    const std::string again = Login("0f3c9a7e5b1d42c8a6e0f9b3d7c5a1e2", 1201);
    EXPECT_NE(again, session);
    EXPECT_EQ(Call({{"msgType", 1703}, {"session", again}})["favorites"], Json({4}));
    EXPECT_EQ(Call({{"msgType", 1703}, {"session", session}})["favorites"], Json({4}));  // both tokens valid
}

TEST_F(DevProtocolTest, KeepsAccountsAndFavouritesAcrossARestartButNotSessions) {
    const std::string session = Login(AccountStore::DemoAccountId);
    const std::string fresh = Login("fresh-machine");
    Call({{"msgType", 1701}, {"session", session}, {"songsMid", 12}});
    Call({{"msgType", 1701}, {"session", fresh}, {"songsMid", 21}});
    // Kept whole, so the later comparison also covers creation times and order; profiles made
    // afresh could differ there.
    Json profilesBefore = Call({{"msgType", 1303}, {"session", fresh}})["profiles"];

    Restart();

    // The old token is refused because sessions, unlike accounts and favourites, don't survive the
    // restart.
    EXPECT_EQ(Call({{"msgType", 1703}, {"session", session}})["errCode"], 1003);
    const std::string demoAgain = Login(AccountStore::DemoAccountId);
    const std::string freshAgain = Login("fresh-machine");
    EXPECT_EQ(Call({{"msgType", 1703}, {"session", demoAgain}})["favorites"], Json({12}));
    EXPECT_EQ(Call({{"msgType", 1703}, {"session", freshAgain}})["favorites"], Json({21}));
    EXPECT_EQ(Call({{"msgType", 1303}, {"session", freshAgain}})["profiles"], profilesBefore);
    EXPECT_EQ(Call({{"msgType", 1303}, {"session", demoAgain}})["profiles"].size(), 2u);  // the demo is made once
}

TEST_F(DevProtocolTest, KeepsOnlyTheNewestSessions) {
    // Room for two sessions and three logins: the third pushes out the oldest, so the token of "a"
    // is refused with 1003 while "b" and "c" still work.
    Restart({.maxSessions = 2});
    const std::string first = Login("a");
    const std::string second = Login("b");
    const std::string third = Login("c");
    EXPECT_EQ(Call({{"msgType", 1205}, {"session", first}})["errCode"], 1003);
    EXPECT_EQ(Call({{"msgType", 1205}, {"session", second}})["account"]["accId"], "b");
    EXPECT_EQ(Call({{"msgType", 1205}, {"session", third}})["account"]["accId"], "c");
}

TEST_F(DevProtocolTest, ServesRequestsFromSeveralClientsAtOnce) {
    const std::string session = Login(AccountStore::DemoAccountId);
    std::vector<std::thread> clients;
    // The client number is captured by value because the loop variable changes while the threads
    // run. Multiplying it by 100 keeps the songs apart: client 0 adds 0 to 9, client 5 adds 500 to
    // 509.
    for (int client = 0; client < 6; ++client)
        clients.emplace_back([&, client] {
            for (int song = 0; song < 10; ++song)
                Call({{"msgType", 1701}, {"session", session}, {"songsMid", client * 100 + song}});
        });
    // The list is read only after all the clients are done; before that it could be incomplete.
    for (std::thread& client : clients) client.join();
    Json favorites = Call({{"msgType", 1703}, {"session", session}})["favorites"];
    std::set<int> distinct;
    for (const Json& song : favorites) distinct.insert(song.get<int>());
    // 6 clients with 10 songs each. A lost update would leave fewer than 60, and the set keeps a
    // repeated song from hiding it. The default cap must therefore allow at least 60 favourites.
    EXPECT_EQ(distinct.size(), 60u);
}

TEST_F(DevProtocolTest, AnAccountDeletedFromTheFileWhileItsSessionLivesIsNotFound) {
    const std::string session = Login("short-lived");
    Call({{"msgType", 1701}, {"session", session}, {"songsMid", 8}});
    sqlite3* db = nullptr;  // as the sqlite3 shell does it: foreign keys off, so the profiles stay
    // A second connection to the same file while the server has it open; the ASSERT keeps a failed
    // open from reaching the DELETE.
    ASSERT_EQ(sqlite3_open((folder / "accounts.sqlite").c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "DELETE FROM account WHERE acc_id = 'short-lived'", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    // The token is still known, so the answer is 1204 for the missing account and not 1003. Each
    // request that needs a session must notice this itself; songsMid is sent along for the two
    // that need it.
    for (int msgType : {1205, 1303, 1703, 1701, 1705}) {
        SCOPED_TRACE(msgType);
        Json answer = Call({{"msgType", msgType}, {"session", session}, {"songsMid", 1}});
        EXPECT_EQ(answer["msgType"], msgType + 1);
        EXPECT_EQ(answer["errCode"], 1204);
    }
    // A new login makes the account again, without what the old one left behind.
    const std::string again = Login("short-lived");
    // Two and not four: the profiles left in the file must not be added to the new ones. Likewise
    // song 8 must not show up again in the list below.
    EXPECT_EQ(Call({{"msgType", 1303}, {"session", again}})["profiles"].size(), 2u);
    EXPECT_EQ(Call({{"msgType", 1703}, {"session", again}})["favorites"], Json::array());
}
