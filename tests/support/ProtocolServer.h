/*
 * The HTTP handler runs on the server's threads while the test calls Answer, Posts and Count from
 * its own, so the answer table, the record of posts and the stopping flag share one mutex. A
 * request is recorded and its reply copied under the lock, then any delay is waited out and the
 * copy is sent. Destruction first cuts waiting delays short, then stops the server.
 */
#pragma once
// A family server on 127.0.0.1 for tests of the start-up: every POST is answered by the msgType of
// its body with the reply the test sets (good answers of version check, login, account and
// profiles at first), and recorded with its path, so the phase a request went to shows.

#include "http/TestServer.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ProtocolMessages {
constexpr int VersionCheckReq = 1101, LoginReq = 1203, AccountReq = 1205, ProfilesReq = 1303;
}

class ProtocolServer {
public:
    struct Reply {
        int status = 200;
        std::string body;
        std::chrono::milliseconds delay{0};
    };

    // The version check names "alpha".
    static std::map<int, Reply> GoodAnswers() {
        using namespace ProtocolMessages;
        return {
            {VersionCheckReq, {200, R"({"msgType":1102,"errCode":0,"phase":"alpha"})"}},
            {LoginReq, {200, R"({"msgType":1204,"errCode":0,"email":"","session":"tok-1"})"}},
            {AccountReq,
             {200, R"({"msgType":1206,"errCode":0,"account":{"accId":"acc-1","currProf":"Mina","sysLang":14,"useCellular":0}})"}},
            {ProfilesReq,
             {200, R"({"msgType":1304,"errCode":0,"profiles":[{"profName":"Jun","avatar":2},{"profName":"Mina","avatar":1}]})"}},
        };
    }

    explicit ProtocolServer(std::map<int, Reply> first = GoodAnswers()) : answers(std::move(first)) {
        // The pattern takes one segment of word characters, or none: "/" and "/alpha" match,
        // "/alpha/x" does not.
        server.Http().Post(R"(/(\w*))", [this](const httplib::Request& request, httplib::Response& response) {
            // With exceptions off, malformed JSON parses to a discarded value that is no object,
            // so the post is recorded as type 0 and gets 404 unless an answer for 0 is set.
            const auto body = nlohmann::json::parse(request.body, nullptr, false);
            const int type = body.is_object() ? body.value("msgType", 0) : 0;
            Reply reply;
            {
                std::lock_guard lock(mutex);
                posts.push_back({type, request.path, body});
                reply = answers.count(type) ? answers[type] : Reply{404, ""};
            }
            if (reply.delay.count() > 0) {
                std::unique_lock lock(mutex);
                // The wait gives the mutex up, so other requests and the test's calls go on
                // meanwhile.
                released.wait_for(lock, reply.delay, [this] { return stopping; });
            }
            response.status = reply.status;
            response.set_content(reply.body, "application/json");
        });
        server.Start();
        while (!server.Http().is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~ProtocolServer() {
        {
            std::lock_guard lock(mutex);
            // Set under the mutex so that a handler about to wait cannot miss the notification.
            stopping = true;
        }
        released.notify_all();
        server.Stop();
    }

    struct Post {
        int msgType;
        std::string path;
        nlohmann::json body;
    };
    // A request already waiting out its delay keeps the reply it copied earlier.
    void Answer(int msgType, Reply reply) {
        std::lock_guard lock(mutex);
        answers[msgType] = std::move(reply);
    }
    // Back to the good answers.
    void AnswerAllWell() {
        std::lock_guard lock(mutex);
        answers = GoodAnswers();
    }
    std::vector<Post> Posts() {
        // The caller gets a copy taken under the lock, so Count can loop over it unlocked.
        std::lock_guard lock(mutex);
        return posts;
    }
    int Count(int msgType) {
        int count = 0;
        for (const Post& post : Posts()) count += post.msgType == msgType;
        return count;
    }
    // An endpoint table for the transport.
    std::map<std::string, std::string> Urls() const {
        return {{"dev", server.Url("")}, {"alpha", server.Url("/alpha")}, {"beta", server.Url("/beta")},
                {"prod", server.Url("/prod")}};
    }

private:
    TestServer server;
    std::mutex mutex;
    std::condition_variable released;
    bool stopping = false;
    std::map<int, Reply> answers;
    std::vector<Post> posts;
};
