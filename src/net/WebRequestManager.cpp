/*
 * Carries one serialized request to the server and brings back either the answer text or an error
 * text. SendPost serializes the record and awaits Post, which fills the shared PostedAnswer that
 * SendPost reads once the task ends. Send reaches the transport through the static instance
 * pointer, which OnCreate claims and OnDestroy releases.
 */
#include "net/WebRequestManager.h"

#include "engine/core/SceneObject.h"
#include "engine/http/HttpClient.h"
#include "engine/platform/Device.h"

#include <chrono>

std::map<std::string, std::string> WebRequestManager::DefaultUrls() {
    const std::string family = BuildSettings::FamilyServer;
    return {
        {"dev", BuildSettings::DevServer},
        {"alpha", family + "/alpha"},
        {"beta", family + "/beta"},
        {"prod", family + "/prod"},
    };
}

void WebRequestManager::OnCreate() {
    // The one being destroyed (a restart) no longer counts.
    if (instance && instance != this && !instance->IsDestroyed()) {
        SceneObject::Destroy(&Object());
        return;
    }
    instance = this;
}

void WebRequestManager::OnDestroy() {
    // A successor may already be registered, since OnCreate replaces an instance that is being
    // destroyed. Clearing the pointer regardless would leave that live transport unreachable.
    if (instance == this) instance = nullptr;
}

void WebRequestManager::Describe(nlohmann::ordered_json& out) const { out["phase"] = phase; }

bool WebRequestManager::IsNetwork() { return Device::Reachability() != NetworkReachability::NotReachable; }

bool WebRequestManager::IsCarrierNetwork() {
    return Device::Reachability() == NetworkReachability::ReachableViaCarrierDataNetwork;
}

bool WebRequestManager::IsWifiNetwork() {
    return Device::Reachability() == NetworkReachability::ReachableViaLocalAreaNetwork;
}

Result<std::string> WebRequestManager::Serialize(const nlohmann::ordered_json& request) {
    // With its default settings dump() throws on invalid UTF-8. Catching it here turns that into a
    // failed Result, which Post reports like a network error.
    try {
        return request.dump();
    } catch (const nlohmann::ordered_json::type_error&) {
        return Fail("a text of the request is not valid UTF-8");
    }
}

Task WebRequestManager::Post(Result<std::string> body, std::string what, std::shared_ptr<PostedAnswer> posted) {
    const auto endpoint = urls.find(phase);
    if (!body) {
        posted->success = false;
        posted->errorMessage = what + ": " + body.Error();
    } else if (endpoint == urls.end()) {
        posted->success = false;
        posted->errorMessage = what + ": no endpoint for the phase \"" + phase + "\"";
    } else {
        HttpOptions options;
        // Cut to whole milliseconds: a delayTime of 0.25 gives 250.
        options.timeout = std::chrono::milliseconds(static_cast<std::int64_t>(delayTime * 1000));
        options.maxBytes = maxAnswerBytes;
        // A 307 or 308 would post the body, session and all, again to wherever the answer names:
        // a 3xx is a failed request instead.
        options.redirects = HttpRedirects::None;
        auto request = HttpClient::Instance().Post(endpoint->second, std::move(body).Value(), "application/json", options);
        co_await Until([&request] { return request->IsDone(); });
        if (request->Succeeded()) {
            posted->answerText = request->Body();
        } else {
            posted->success = false;
            posted->errorMessage = what + ": " + request->Error();
        }
    }
    // The failure paths need this wait too: a bad body or an unknown phase has awaited nothing
    // yet, and without it the callback would run inside Send.
    co_await NextFrame();
}
