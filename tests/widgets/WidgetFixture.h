#pragma once
// Widget tests run the real engine frame by frame with a fixed step, on an offscreen screen, with
// no display and no sound card.

#include "engine/core/Engine.h"
#include "engine/core/Input.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/platform/Display.h"
#include "engine/platform/Renderer.h"
#include "engine/widgets/Canvas.h"
#include "engine/widgets/EventSystem.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/RectTransform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

class WidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        Engine::Reset();
        Time::SetFixedStep(1.0 / 60.0);
        renderer = Renderer::CreateOffscreen(1280, 720);
        Display::Set(renderer.get(), nullptr);
        SceneObject::Create("EventSystem").AddComponent<EventSystem>();
    }
    void TearDown() override {
        Engine::Reset();
        Display::Set(nullptr, nullptr);
    }

    static SceneObject& MakeCanvas(const std::string& name, int order = 0) {
        SceneObject& root = SceneObject::Create(name);
        root.AddComponent<Canvas>().sortingOrder = order;
        root.AddComponent<RectTransform>().Stretch();
        return root;
    }
    // A fixed-size box with its top-left corner at (x, y) of its parent, drawn as a plain image.
    static SceneObject& Box(const std::string& name, SceneObject& parent, float x, float y, float w, float h) {
        SceneObject& object = SceneObject::Create(name, &parent);
        object.AddComponent<RectTransform>().Place({0, 0}, {x, y}, {w, h});
        object.AddComponent<Image>();
        return object;
    }
    static void Tap(float x, float y) {
        Input::PointerDown(x, y);
        Engine::RunFrame();
        Input::PointerUp(x, y);
        Engine::RunFrame();
    }

    std::unique_ptr<Renderer> renderer;
};
