/*
 * Turns a POSTed body into a reply in stages: AnswerPost applies the transport checks while
 * reading, Answer takes the lock, and Dispatch parses the JSON and picks a handler by msgType.
 * Handlers that need an account first go through Authenticate, which leads from the session token
 * to an account row or an error code. Protocol errors travel as errCode inside a 200 answer, while
 * 4xx statuses are kept for bodies that never reach a handler. The store and the session table are
 * shared by all requests and are touched only under the lock that Answer holds.
 */
#include "devserver/DevProtocol.h"

#include "engine/core/JsonReader.h"
// The wire codes have one definition, shared with the application (the enumerations only).
#include "common/ErrCode.h"
#include "common/MsgType.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace {
using Json = nlohmann::ordered_json;

// The phase every version check hands out: clients then use this server's root.
constexpr const char* ServedPhase = "dev";
// A login id is a device id (32 hex digits) or the launcher's account id; anything longer is junk.
constexpr std::size_t MaxAccIdBytes = 256;

// The start of every JSON answer. The ordered JSON type keeps insertion order, so members a
// handler adds later follow these two.
Json Envelope(MsgType type, ErrCode code) {
    return Json{{"msgType", static_cast<int>(type)}, {"errCode", static_cast<int>(code)}};
}

// Also used with a default AccountRow for error answers, which gives the same members holding
// empty strings and zeros.
Json AccountJson(const AccountRow& account) {
    return Json{{"accId", account.accId},         {"email", account.email},         {"currProf", account.currProf},
                {"earnedStar", account.earnedStar}, {"spentStar", account.spentStar}, {"createTm", account.createTm},
                {"sysLang", account.sysLang},       {"useCellular", account.useCellular}};
}

// A list entry repeats the list's own message type, so the code appears both in the envelope and
// in every profile.
Json ProfileJson(const ProfileRow& profile) {
    return Json{{"msgType", static_cast<int>(MsgType::PROFILE_LIST_ACK)},
                {"profName", profile.profName},
                {"birthYear", profile.birthYear},
                {"gender", profile.gender},
                {"avatar", profile.avatar},
                {"createTm", profile.createTm}};
}

// An integer member that must be there; none when absent, null, or not an int.
std::optional<int> RequiredInteger(const Json& request, const char* name) {
    auto member = request.find(name);
    if (member == request.end()) return std::nullopt;
    return JsonReader::Integer<int>(*member);
}

// The store's failure is the server's fault, not the client's: logged here, answered UNKNOWN.
ErrCode StoreFailure(const std::string& error) {
    // The detailed text stays in the server's log; the client sees only the code.
    std::fprintf(stderr, "songs-devserver: accounts file: %s\n", error.c_str());
    return ErrCode::UNKNOWN;
}

// Compares the media type alone, ignoring case and parameters: "Application/JSON ; charset=utf-8"
// is cut to "Application/JSON" and accepted.
bool IsJsonContentType(std::string_view value) {
    // Without a ';' find gives npos, and substr then takes the whole value.
    std::string_view mediaType = value.substr(0, value.find(';'));
    while (!mediaType.empty() && mediaType.back() == ' ') mediaType.remove_suffix(1);
    constexpr std::string_view json = "application/json";
    // This form of std::equal also compares lengths, so neither a prefix such as "application/js"
    // nor a longer name passes. An empty header value fails the same way.
    return std::equal(mediaType.begin(), mediaType.end(), json.begin(), json.end(), [](char a, char b) {
        // The cast matters because tolower is undefined for negative values, which a plain char
        // above 127 can be.
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
}

DevProtocol::Reply TextReply(int status, std::string text) { return {status, std::move(text) + "\n", "text/plain"}; }

// The account a request's session belongs to, or the code that refuses the request.
struct Caller {
    // The account is filled only when this is NONE; check the code before using it.
    ErrCode code = ErrCode::NONE;
    AccountRow account;
};

// Built afresh for one request and holding only references, so nothing carries over between
// requests except through the store and the sessions. Its methods rely on the caller holding the
// protocol's mutex.
class Handlers {
public:
    Handlers(AccountStore& store_, SessionTable& sessions_, const DevProtocolOptions& options_)
        : store(store_), sessions(sessions_), options(options_) {}

    Json VersionCheck(const Json& request) {
        std::string appIdentificationMid, identification, version;
        int osType = 0;
        JsonReader reader(request, "VersionCheckReq");
        reader.Read("appIdentificationMid", appIdentificationMid).Read("identification", identification);
        reader.Read("version", version).Read("osType", osType);
        // A malformed request is reported first, even when an upgrade is required. The values read
        // are not used further; reading them only checks the request.
        ErrCode code = !reader.IsOk()             ? ErrCode::SYS_PARAM_REQUIRED
                       : options.upgradeRequired ? ErrCode::SYS_VERSION_UPGRADE_REQUIRED
                                                 : ErrCode::NONE;
        Json answer = Envelope(MsgType::VERSION_CHECK_ACK, code);
        // A client told to upgrade still gets the phase; only a malformed request gets an empty
        // one.
        answer["phase"] = code == ErrCode::SYS_PARAM_REQUIRED ? "" : ServedPhase;
        return answer;
    }

    // Google and Apple logins are answered alike: the id names the account.
    Json Login(const Json& request, MsgType answerType) {
        std::string accId;
        JsonReader reader(request, "AccountLoginReq");
        reader.Read("accId", accId);
        std::string email, session;
        ErrCode code = ErrCode::NONE;
        // The limit counts bytes, not characters: 256 bytes pass, 257 are refused before the store
        // could create an account for them.
        if (!reader.IsOk() || accId.empty() || accId.size() > MaxAccIdBytes) {
            code = ErrCode::SYS_PARAM_REQUIRED;
        } else if (auto account = store.FindOrCreateAccount(accId); !account) {
            // The account declared in this condition stays in scope for the branches below, so a
            // session is issued only once the account exists.
            code = StoreFailure(account.Error());
        } else if (auto issued = sessions.Issue(account->accId); !issued) {
            code = StoreFailure(issued.Error());
        } else {
            // Both values are set only after every step has succeeded, so a failed login answers
            // with both empty.
            email = account->email;
            session = std::move(issued).Value();
        }
        Json answer = Envelope(answerType, code);
        answer["email"] = email;
        answer["session"] = session;
        return answer;
    }

    Json AccountInfo(const Json& request) {
        Caller caller = Authenticate(request);
        Json answer = Envelope(MsgType::ACCOUNT_INFO_ACK, caller.code);
        // On failure a blank row takes the account's place, so the answer keeps its full shape.
        answer["account"] = AccountJson(caller.code == ErrCode::NONE ? caller.account : AccountRow{});
        return answer;
    }

    Json ProfileList(const Json& request) {
        Caller caller = Authenticate(request);
        Json profiles = Json::array();
        if (caller.code == ErrCode::NONE) {
            // A store failure here replaces the NONE from Authenticate, so the code is tested
            // again when the answer is built.
            if (auto rows = store.Profiles(caller.account.accId); !rows)
                caller.code = StoreFailure(rows.Error());
            else
                for (const ProfileRow& row : *rows) profiles.push_back(ProfileJson(row));
        }
        Json answer = Envelope(MsgType::PROFILE_LIST_ACK, caller.code);
        answer["profiles"] = caller.code == ErrCode::NONE ? std::move(profiles) : Json::array();
        return answer;
    }

    Json ListFavorites(const Json& request) {
        Caller caller = Authenticate(request);
        Json favorites = Json::array();
        if (caller.code == ErrCode::NONE) {
            if (auto songs = store.Favorites(caller.account.accId); !songs)
                caller.code = StoreFailure(songs.Error());
            else
                favorites = *songs;
        }
        Json answer = Envelope(MsgType::SONGS_LIST_FAVORITES_ACK, caller.code);
        answer["favorites"] = caller.code == ErrCode::NONE ? std::move(favorites) : Json::array();
        return answer;
    }

    Json AddFavorite(const Json& request) {
        return ChangeFavorite(request, MsgType::SONGS_ADD_FAVORITES_ACK,
                              [this](const std::string& accId, int songsMid) { return store.AddFavorite(accId, songsMid); });
    }

    Json RemoveFavorite(const Json& request) {
        return ChangeFavorite(request, MsgType::SONGS_REMOVE_FAVORITES_ACK, [this](const std::string& accId, int songsMid) {
            return store.RemoveFavorite(accId, songsMid);
        });
    }

private:
    // Checks in a fixed order: the session member, the token, then the account row. The first
    // failure decides the code, and the later steps are not run.
    Caller Authenticate(const Json& request) {
        std::string session;
        JsonReader reader(request, "session");
        reader.Read("session", session);
        if (!reader.IsOk()) return {ErrCode::SYS_PARAM_REQUIRED, {}};
        std::optional<std::string> accId = sessions.Find(session);
        if (!accId) return {ErrCode::SYS_SESSION_REQUIRED, {}};
        auto account = store.FindAccount(*accId);
        // Two layers are unpacked here: the Result tells whether the store could be read, the
        // optional inside it whether the account exists.
        if (!account) return {StoreFailure(account.Error()), {}};
        if (!account->has_value()) return {ErrCode::ACCOUNT_NOT_FOUND, {}};  // removed from the file meanwhile
        return {ErrCode::NONE, std::move(**account)};
    }

    template <class Change>
    Json ChangeFavorite(const Json& request, MsgType answerType, Change change) {
        // The session is checked before songsMid, so a request with both wrong gets the session's
        // code. Adding and removing differ only in the store call passed in, and their answers are
        // a bare envelope.
        Caller caller = Authenticate(request);
        if (caller.code != ErrCode::NONE) return Envelope(answerType, caller.code);
        std::optional<int> songsMid = RequiredInteger(request, "songsMid");
        if (!songsMid) return Envelope(answerType, ErrCode::SYS_PARAM_REQUIRED);
        Result<FavoriteChange> changed = change(caller.account.accId, *songsMid);
        if (!changed) return Envelope(answerType, StoreFailure(changed.Error()));
        switch (*changed) {
        case FavoriteChange::Done: return Envelope(answerType, ErrCode::NONE);
        case FavoriteChange::AlreadyThere: return Envelope(answerType, ErrCode::SYS_ALREADY_EXIST);
        case FavoriteChange::NotThere: return Envelope(answerType, ErrCode::PROFILE_SONGS_NOT_FOUND);
        case FavoriteChange::LimitReached: return Envelope(answerType, ErrCode::SYS_NOT_ALLOWED);
        }
        // Reached only by a value outside the four cases; it keeps every path returning an answer.
        return Envelope(answerType, ErrCode::UNKNOWN);
    }

    AccountStore& store;
    SessionTable& sessions;
    // Refers to the DevProtocol's own copy, which outlives this per-request object.
    const DevProtocolOptions& options;
};
}  // namespace

// The store is held by reference and must outlive this object. The session capacity is read from
// the parameter, so it does not depend on the order in which members are initialized.
DevProtocol::DevProtocol(AccountStore& store_, DevProtocolOptions options_)
    : store(store_), options(options_), sessions(options_.maxSessions) {}

DevProtocol::Reply DevProtocol::Answer(std::string_view body) {
    // Repeated here because Answer can be called without going through AnswerPost. A body of
    // exactly the cap is accepted, and an oversized one is refused without waiting for the lock.
    if (body.size() > options.maxBodyBytes) return TextReply(413, "the body is over the server's cap");
    std::lock_guard lock(mutex);
    return Dispatch(body);
}

DevProtocol::Reply DevProtocol::Dispatch(std::string_view body) {
    // Without exceptions: invalid JSON, ill-formed UTF-8 and trailing bytes all come back discarded.
    Json request = Json::parse(body.begin(), body.end(), nullptr, false);
    // A discarded parse result is not an object either, so broken JSON and a valid array or number
    // end in the same reply.
    if (!request.is_object()) return TextReply(400, "the body must be one JSON object");

    Handlers handlers(store, sessions, options);
    Json answer;
    // A msgType that is absent or not an int is treated as 0.
    switch (RequiredInteger(request, "msgType").value_or(0)) {
    case static_cast<int>(MsgType::VERSION_CHECK_REQ): answer = handlers.VersionCheck(request); break;
    case static_cast<int>(MsgType::ACCOUNT_LOGIN_GOOGLE_REQ):
        answer = handlers.Login(request, MsgType::ACCOUNT_LOGIN_GOOGLE_ACK);
        break;
    case static_cast<int>(MsgType::ACCOUNT_LOGIN_APPLE_REQ):
        answer = handlers.Login(request, MsgType::ACCOUNT_LOGIN_APPLE_ACK);
        break;
    case static_cast<int>(MsgType::ACCOUNT_INFO_REQ): answer = handlers.AccountInfo(request); break;
    case static_cast<int>(MsgType::PROFILE_LIST_REQ): answer = handlers.ProfileList(request); break;
    case static_cast<int>(MsgType::SONGS_ADD_FAVORITES_REQ): answer = handlers.AddFavorite(request); break;
    case static_cast<int>(MsgType::SONGS_LIST_FAVORITES_REQ): answer = handlers.ListFavorites(request); break;
    case static_cast<int>(MsgType::SONGS_REMOVE_FAVORITES_REQ): answer = handlers.RemoveFavorite(request); break;
    default:
        // No record to answer with: the envelope alone, with no message type of its own.
        answer = Json{{"msgType", 0}, {"errCode", static_cast<int>(ErrCode::SYS_MSG_TYPE_INVALID)}};
    }
    // With the replace handler, ill-formed UTF-8 in a stored string becomes a replacement
    // character; the default handler would throw. The output is compact and leaves non-ASCII text
    // unescaped.
    return {200, answer.dump(-1, ' ', false, Json::error_handler_t::replace), "application/json"};
}

DevProtocol::Reply DevProtocol::AnswerPost(const httplib::Request& request, const httplib::ContentReader& reader) {
    if (!IsJsonContentType(request.get_header_value("Content-Type")))
        return TextReply(415, "the body must be sent as application/json");
    // A declared length over the cap is refused before any of the body is read. The comparison is
    // made in 64 bits, so a large length is not cut down where size_t is narrower.
    if (request.has_header("Content-Length") &&
        request.get_header_value<std::uint64_t>("Content-Length") > static_cast<std::uint64_t>(options.maxBodyBytes))
        return TextReply(413, "the body is over the server's cap");
    // Counted as it arrives, whatever its framing: a chunked body declares no length to refuse.
    std::string body;
    bool overCap = false;
    bool whole = reader([&](const char* data, std::size_t length) {
        // Subtracting cannot wrap, because the body never grows past the cap, while adding the two
        // lengths could. With a cap of 65536 and 60000 bytes held, a piece of 5536 fits and one of
        // 5537 stops the read.
        overCap = length > options.maxBodyBytes - body.size();
        if (!overCap) body.append(data, length);
        return !overCap;
    });
    // Tested before the incomplete case, because stopping the read ourselves also makes the reader
    // report failure.
    if (overCap) return TextReply(413, "the body is over the server's cap");
    if (!whole) return TextReply(400, "the body did not arrive whole");
    // The lock is taken only now, with the body complete, so a slow upload does not hold up other
    // requests.
    return Answer(body);
}

// The route's handler keeps a pointer to this object, which must therefore outlive the server's
// use of the route.
void DevProtocol::Register(httplib::Server& server) {
    // Server-wide, and applied by the server to bodies of any framing (see GuardedHttpServer).
    server.set_payload_max_length(options.maxBodyBytes);
    // The optional group lets the bare root match too. Taking a ContentReader hands over the body
    // unread, which lets AnswerPost refuse it early.
    server.Post(R"(/(alpha|beta|prod)?)", [this](const httplib::Request& request, httplib::Response& response,
                                                 const httplib::ContentReader& reader) {
        Reply reply = AnswerPost(request, reader);
        response.status = reply.status;
        response.set_content(reply.body, reply.contentType.c_str());
        // A refused body may be partly unread: the connection ends instead of reading it as a request.
        if (reply.status != 200) response.set_header("Connection", "close");
    });
}
