#pragma once
// The family server's protocol as the development server speaks it: one JSON object POSTed to the
// root (or to "/alpha", "/beta", "/prod", which answer the same), one JSON object back. Version
// check, the two logins, account, profiles and favourites are answered from the accounts file;
// sessions are tokens from SessionTable. Every answer of a type has all of that type's members in
// their order, an error answer with empty values. Transport-level faults are HTTP statuses: a body
// that is not a JSON object 400, a body over the cap 413, a content type other than JSON 415.

#include "devserver/AccountStore.h"
#include "devserver/SessionTable.h"

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

namespace httplib {
class ContentReader;
struct Request;
class Server;
}

struct DevProtocolOptions {
    // The version check answers SYS_VERSION_UPGRADE_REQUIRED instead of NONE.
    bool upgradeRequired = false;
    std::size_t maxBodyBytes = 64u << 10;
    std::size_t maxSessions = SessionTable::DefaultCapacity;
};

class DevProtocol {
public:
    struct Reply {
        int status = 200;
        std::string body;
        std::string contentType = "application/json";
    };
    explicit DevProtocol(AccountStore& store, DevProtocolOptions options = {});

    // The answer to one request body. Safe to call from several threads at once.
    Reply Answer(std::string_view body);
    // POST routes on the protocol paths; also caps every request body on `server`.
    void Register(httplib::Server& server);

private:
    // Reads a POSTed body up to the cap (refusing the rest unread) and answers it.
    Reply AnswerPost(const httplib::Request& request, const httplib::ContentReader& reader);
    Reply Dispatch(std::string_view body);

    AccountStore& store;
    DevProtocolOptions options;
    SessionTable sessions;
    std::mutex mutex;  // one request at a time: the store and the sessions are not thread-safe
};
