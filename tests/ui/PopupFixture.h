/*
 * Gives each popup test a known start, since popups keep their actions and messages in statics
 * that outlive a test. SetUp resets the engine, clears those statics, installs an offscreen
 * renderer and loads a base scene; the helpers then run frames, press by path or key, and count
 * loaded scenes. A test may call SetUp again to start over midway.
 */
#pragma once
// The popup tests load the real popup scenes, headless, frame by frame with a fixed step, and
// press their buttons through the real pointer path.

#include "engine/automation/AutomationServer.h"
#include "engine/automation/PointerActions.h"
#include "engine/core/Camera.h"
#include "engine/core/Engine.h"
#include "engine/core/Input.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/media/AudioOutput.h"
#include "engine/platform/Display.h"
#include "engine/platform/Renderer.h"
#include "engine/widgets/EventSystem.h"
#include "masterdata/LocalizedTextManager.h"
#include "scenes/PopupScenes.h"
#include "ui/BackButtonKeyBinding.h"
#include "ui/KidLockPopup.h"
#include "ui/LoadingPopup.h"
#include "ui/MessageBoxPopup.h"
#include "ui/WifiMessageBoxPopup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

class PopupTest : public ::testing::Test {
protected:
    // Half a second at the fixed step of 1/60.
    static constexpr int frameLimit = 30;

    void SetUp() override {
        // The last argument 0 keeps a driver already chosen in the environment.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        Engine::Reset();
        Time::SetFixedStep(1.0 / 60.0);
        AudioOutput::Close();
        BackButtonKeyBinding::backButtonStack.clear();
        MessageBoxPopup::onClickYes = MessageBoxPopup::onClickNo = nullptr;
        MessageBoxPopup::isMultiButton = false;
        MessageBoxPopup::message.clear();
        WifiMessageBoxPopup::onClickOption = WifiMessageBoxPopup::onClickClose = nullptr;
        LoadingPopup::onLoadedAction = nullptr;
        KidLockPopup::kidsUnlock = nullptr;
        KidLockPopup::wrongOrders = 0;
        KidLockPopup::restUntil = KidLockPopup::lastWrongAt = 0;
        LocalizedTextManager::SetLanguage(LocalizedTextManager::English);
        renderer = Renderer::CreateOffscreen(1280, 720);
        Display::Set(renderer.get(), nullptr);
        RegisterPopupScenes();
        // The scene below the popups: a light background and its own event system.
        SceneManager::Register("Base", [](Scene&) {
            SceneObject::Create("Main Camera").AddComponent<Camera>().backgroundColor = Color{1, 1, 1, 1};
            SceneObject::Create("EventSystem").AddComponent<EventSystem>();
        });
        SceneManager::LoadScene("Base", LoadSceneMode::Single);
        Engine::RunFrame();
    }
    void TearDown() override {
        Engine::Reset();
        // The renderer is destroyed with the fixture, after this returns, so Display has to drop
        // its raw pointer first.
        Display::Set(nullptr, nullptr);
    }

    // Also false when the path does not exist, so it cannot tell a hidden object from a removed
    // one.
    static bool Active(const std::string& path) {
        SceneObject* object = AutomationServer::FindByPath(path);
        return object && object->IsActiveInHierarchy();
    }
    // Runs frames until the object is active (a popup scene loads and starts over two frames).
    static bool WaitActive(const std::string& path) {
        // Once the object is active, the comma expression runs one more frame and still yields
        // true. On a timeout that frame is skipped.
        return Engine::RunUntil([&] { return Active(path); }, frameLimit) && (Engine::RunFrame(), true);
    }
    static void Click(const std::string& path) {
        const Status status = PointerActions::Click(path);
        // A failed assertion returns from this helper only; the calling test goes on.
        ASSERT_TRUE(status.IsOk()) << status.Error();
    }
    static void BackKey() {
        Input::PressKey(KeyCode::Escape);
        Engine::RunFrame();
        Input::ReleaseKey(KeyCode::Escape);
        Engine::RunFrame();
    }
    static int Loaded(const std::string& scene) {
        int count = 0;
        // The same scene can be loaded more than once, hence a count. Scenes listed but not loaded
        // are left out.
        for (Scene* s : SceneManager::AllScenes()) count += s->IsLoaded() && s->Name() == scene ? 1 : 0;
        return count;
    }

    std::unique_ptr<Renderer> renderer;
};
