#pragma once
// The transport and the server calls against a real server on 127.0.0.1: every protocol POST is
// recorded and answered with the reply the test sets. Frames run with a fixed step while the
// transfers take real time, so waits are bounded by the wall clock.

#include "common/GlobalStateData.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/platform/DeviceOverrides.h"
#include "engine/storage/Preferences.h"
#include "net/WebRequestManager.h"
#include "ui/MessageBoxPopup.h"

#include "http/TestServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

struct Reply {
    int status = 200;
    std::string body;
    std::chrono::milliseconds delay{0};
    std::string location{};  // sent as the Location header when not empty
};

struct Posted {
    std::string path;
    std::string contentType;
    std::string body;
};

class NetFixture : public ::testing::Test {
protected:
    // Long enough for any answer on loopback, short enough that a time-out case waits little.
    static constexpr double shortDelayTime = 1.0;
    static constexpr auto wallLimit = 10s;

    void SetUp() override {
        Engine::Reset();
        Time::SetFixedStep(1.0 / 60.0);
        Preferences::CloseInstance();
        GlobalStateData::ResetToDefaults();
        DeviceOverrides::Reset();
        DeviceOverrides::Enable();
        MessageBoxPopup::message.clear();
        MessageBoxPopup::onClickYes = MessageBoxPopup::onClickNo = nullptr;
        server.Http().Post(R"(/(\w*))", [this](const httplib::Request& request, httplib::Response& response) {
            Reply answer;
            {
                std::lock_guard lock(mutex);
                posted.push_back({request.path, request.get_header_value("Content-Type"), request.body});
                answer = replies.count(request.path) ? replies[request.path] : reply;
            }
            if (answer.delay > 0ms) {
                std::unique_lock lock(mutex);
                released.wait_for(lock, answer.delay, [this] { return stopping; });
            }
            response.status = answer.status;
            if (!answer.location.empty()) response.set_header("Location", answer.location);
            response.set_content(answer.body, "application/json");
        });
        server.Start();
        savedUrls = WebRequestManager::defaultUrls;
        WebRequestManager::defaultUrls = {{"dev", server.Url("")},
                                          {"alpha", server.Url("/alpha")},
                                          {"beta", server.Url("/beta")},
                                          {"prod", server.Url("/prod")}};
    }
    void TearDown() override {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        released.notify_all();
        server.Stop();
        Engine::Reset();
        WebRequestManager::defaultUrls = savedUrls;
        GlobalStateData::ResetToDefaults();
        DeviceOverrides::Reset();
        Preferences::CloseInstance();
    }

    // A transport on an object of its own, as the application manager's object carries one.
    WebRequestManager& MakeTransport(const std::string& phase = "beta") {
        auto& transport = SceneObject::Create("Transport").AddComponent<WebRequestManager>();
        transport.phase = phase;
        transport.delayTime = shortDelayTime;
        return transport;
    }

    void Answer(Reply next) {
        std::lock_guard lock(mutex);
        reply = std::move(next);
    }
    void AnswerOn(const std::string& path, Reply next) {
        std::lock_guard lock(mutex);
        replies[path] = std::move(next);
    }
    std::vector<Posted> Posts() {
        std::lock_guard lock(mutex);
        return posted;
    }

    // Runs frames until the predicate holds, at most for the wall-clock limit.
    static bool RunUntil(const std::function<bool()>& predicate, std::chrono::milliseconds limit = wallLimit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!predicate()) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            Engine::RunFrame();
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    TestServer server;

private:
    std::mutex mutex;
    std::condition_variable released;
    bool stopping = false;
    Reply reply;
    std::map<std::string, Reply> replies;
    std::vector<Posted> posted;
    std::map<std::string, std::string> savedUrls;
};
