#pragma once
// The request transport: posts one request record as JSON to the endpoint of the current phase
// and hands the answer record it gets back to a callback. Lives on the application manager's
// object; one instance. Every step, the callback included, runs on the main thread.
//     WebRequestManager::Send(VersionCheckReq{...}, [](bool success, std::optional<VersionCheckAck>
//                                                      answer, const std::string& errorMessage) {...});
// The callback runs once per Send, from a later frame, unless the transport's object is destroyed
// while the request runs (a restart): then it never runs. Without a live transport it runs at once
// with a failure.

#include "BuildSettings.h"
#include "common/MsgType.h"
#include "engine/core/Component.h"
#include "engine/core/Result.h"
#include "engine/core/Task.h"
#include "net/AnswerReader.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

class WebRequestManager : public Component {
public:
    // success false: the request failed (network, time-out, HTTP status of 400 or more, a redirect,
    // no endpoint, or an answer that cannot be read as its record), there is no answer and
    // errorMessage says why.
    // success true: the answer was delivered; no answer when its body was empty.
    template <class Answer>
    using Callback = std::function<void(bool success, std::optional<Answer> answer, const std::string& errorMessage)>;

    static inline WebRequestManager* instance = nullptr;

    // The phase a new transport starts with (a build setting; --phase on the desktop).
    static inline std::string defaultPhase = BuildSettings::DefaultPhase;
    // Answers are a few records; a longer body fails the request.
    static constexpr std::size_t maxAnswerBytes = 1u << 20;

    // "dev" the development server, the others the family server's paths (build settings).
    static std::map<std::string, std::string> DefaultUrls();
    // The endpoint table a new transport starts with.
    static inline std::map<std::string, std::string> defaultUrls = DefaultUrls();

    std::string phase = defaultPhase;
    std::map<std::string, std::string> urls = defaultUrls;
    // Request time-out in seconds; fractions let tests wait less.
    double delayTime = 5;

    template <class Request, class Answer = typename Request::Answer>
    static void Send(const Request& request, std::type_identity_t<Callback<Answer>> callback) {
        if (!instance || instance->IsDestroyed()) {
            callback(false, std::nullopt, MsgTypeName(request.msgType) + ": no live transport");
            return;
        }
        instance->StartTask(instance->SendPost<Request, Answer>(request, std::move(callback)));
    }

    // The request task of one Send: the request is serialized and sent before the first wait.
    template <class Request, class Answer = typename Request::Answer>
    Task SendPost(Request request, Callback<Answer> callback) {
        const std::string what = MsgTypeName(request.msgType);
        auto posted = std::make_shared<PostedAnswer>();
        co_await Post(Serialize(nlohmann::ordered_json(request)), what, posted);
        if (!posted->success) {
            callback(false, std::nullopt, posted->errorMessage);
            co_return;
        }
        auto answer = AnswerReader::Decode<Answer>(posted->answerText, what);
        if (!answer)
            callback(false, std::nullopt, answer.Error());
        else
            callback(true, std::move(answer).Value(), std::string());
    }

    static bool IsNetwork();
    static bool IsCarrierNetwork();
    static bool IsWifiNetwork();

    void OnCreate() override;
    void OnDestroy() override;
    void Describe(nlohmann::ordered_json& out) const override;

private:
    struct PostedAnswer {
        bool success = true;
        std::string answerText;
        std::string errorMessage;
    };

    // UTF-8 JSON text; a text member that is not UTF-8 fails rather than go out altered.
    static Result<std::string> Serialize(const nlohmann::ordered_json& request);
    // Posts the body to the endpoint of the phase as of now, waits for the answer, then one frame.
    Task Post(Result<std::string> body, std::string what, std::shared_ptr<PostedAnswer> posted);
};
