#include "engine/platform/PlatformLoop.h"

#include "engine/core/Engine.h"
#include "engine/core/FrameWake.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/Device.h"
#include "engine/platform/Display.h"
#include "engine/platform/PlatformEvents.h"
#include "engine/platform/Renderer.h"
#include "engine/platform/Window.h"

#include <algorithm>
#include <optional>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {
std::optional<KeyCode> ToKeyCode(Key key) {
    switch (key) {
        case Key::Escape:
        case Key::Back: return KeyCode::Escape;
        case Key::Return: return KeyCode::Return;
        case Key::Space: return KeyCode::Space;
        case Key::Backspace: return KeyCode::Backspace;
        case Key::Tab: return KeyCode::Tab;
        case Key::Delete: return KeyCode::Delete;
        case Key::Home: return KeyCode::Home;
        case Key::End: return KeyCode::End;
        case Key::Left: return KeyCode::LeftArrow;
        case Key::Right: return KeyCode::RightArrow;
        case Key::Up: return KeyCode::UpArrow;
        case Key::Down: return KeyCode::DownArrow;
        case Key::F11: return KeyCode::F11;
        default: return std::nullopt;
    }
}

// Memory freed while the application was busy (a scene left, a clip's decoder ended) stays in the
// allocator's pools; handed back as the application comes to rest, the resting process holds only
// what it uses.
void ReturnFreedMemory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}
}  // namespace

Result<std::unique_ptr<PlatformLoop>> PlatformLoop::Open(Backend backend) {
    std::unique_ptr<PlatformLoop> loop(new PlatformLoop());
    loop->kind = backend;
    PlatformLoop* self = loop.get();
    if (backend == Backend::Window) {
        auto window = Window::Open(WindowOptions{});
        if (!window) return Fail("cannot open a window: " + window.Error());
        loop->window = std::move(window.Value());
        auto renderer = Renderer::CreateForWindow(*loop->window);
        if (!renderer) return Fail("cannot draw in the window: " + renderer.Error());
        loop->renderer = std::move(renderer.Value());
        loop->inputHook = Engine::AddHook(FramePhase::Input, [self] { self->PollWindow(); });
        loop->renderHook = Engine::AddHook(FramePhase::Render, [self] { self->DrawWindowFrame(); });
    } else {
        loop->renderer = Renderer::CreateOffscreen(1280, 720);
    }
    // After the frame's input is in (the Input phase runs before it is).
    loop->keyHook = Engine::AddHook(FramePhase::Render, [self] { self->SwitchOnKey(); });
    // A missing font is named on stderr; text then falls back to the fonts that are there.
    if (auto fonts = loop->renderer->Fonts().AddDefaultFonts(); !fonts) Log::Notice("{}", fonts.Error());
    Display::Set(loop->renderer.get(), loop->window.get());
    return loop;
}

PlatformLoop::~PlatformLoop() {
    Engine::RemoveHook(FramePhase::Input, inputHook);
    Engine::RemoveHook(FramePhase::Render, renderHook);
    Engine::RemoveHook(FramePhase::Render, keyHook);
    Display::Set(nullptr, nullptr);
    renderer.reset();
    window.reset();
}

void PlatformLoop::PollWindow() {
    window->SetScreenSleepDisabled(Device::IsScreenSleepDisabled());
    for (const PlatformEvent& event : window->PollEvents(renderer->Transform())) Dispatch(event);
    if (window->EventCount() != eventsSeen) {
        eventsSeen = window->EventCount();
        Engine::RequestFrame();
    }
}

void PlatformLoop::Dispatch(const PlatformEvent& event) {
    switch (event.kind) {
        case PlatformEventKind::KeyDown:
            if (event.repeat) break;
            if (auto key = ToKeyCode(event.key)) Input::PressKey(*key);
            break;
        case PlatformEventKind::KeyUp:
            if (auto key = ToKeyCode(event.key)) Input::ReleaseKey(*key);
            break;
        case PlatformEventKind::PointerDown: Input::PointerDown(event.x, event.y); break;
        case PlatformEventKind::PointerMove: Input::PointerMove(event.x, event.y); break;
        case PlatformEventKind::PointerUp: Input::PointerUp(event.x, event.y); break;
        case PlatformEventKind::Wheel: Input::Wheel(event.x, event.y, event.wheelX, event.wheelY); break;
        case PlatformEventKind::TextInput: Input::TypeText(event.text); break;
        case PlatformEventKind::Quit: Device::Quit(); break;
        case PlatformEventKind::EnterBackground: Engine::ApplicationPause().Raise(true); break;
        case PlatformEventKind::EnterForeground: Engine::ApplicationPause().Raise(false); break;
        case PlatformEventKind::Resized: break;
    }
}

void PlatformLoop::SetFullScreen(bool on) {
    if (on == fullScreen) return;
    if (window)
        if (auto status = window->SetFullScreen(on); !status) {
            Log::Notice("{}", status.Error());
            return;
        }
    fullScreen = on;
    fullScreenChanged.Raise(on);
    Engine::RequestFrame();
}

void PlatformLoop::SwitchOnKey() {
    if (Input::GetKeyDown(KeyCode::F11)) SetFullScreen(!fullScreen);
}

void PlatformLoop::DrawWindowFrame() {
    // Nothing is seen of a minimised window; a quiet frame would draw the picture already shown.
    if (!window->IsShown()) {
        drawn = false;
        return;
    }
    if (window->TakeExposed()) drawn = false;
    if (drawn && !Engine::IsBusy()) return;
    // A busy frame may still show the same picture (a video between two of its pictures, a
    // task waiting): what it would draw is folded into a digest first, which costs a fraction
    // of drawing it.
    renderer->BeginDigest();
    Display::DrawFrame();
    const std::uint64_t digest = renderer->EndDigest();
    if (drawn && digest == shownDigest) return;
    drawn = true;
    shownDigest = digest;
    Display::DrawFrame();
    if (auto status = renderer->Present(); !status) Log::Error("{}", status.Error());
}

void PlatformLoop::AwaitNextFrame(std::chrono::steady_clock::time_point frameBegin) {
    using namespace std::chrono;
    if (Time::FixedStep()) return;
    const steady_clock::time_point paced = frameBegin + microseconds(16667);
    const std::optional<double> rest = kind == Backend::Window ? Engine::RestAfterFrame() : 0.0;
    if (rest && *rest <= 0) {
        resting = false;
        FrameWake::WaitUntil(paced);
        return;
    }
    if (!resting) ReturnFreedMemory();
    resting = true;
    steady_clock::duration restFor = MaxRest;
    if (rest) restFor = std::min(restFor, duration_cast<steady_clock::duration>(duration<double>(*rest)));
    const steady_clock::time_point until = std::max(paced, frameBegin + restFor);
    const steady_clock::time_point restBegin = steady_clock::now();
    // A wait for events ends early with the first one; the frame loop then runs at once.
    while (steady_clock::now() < until) {
        const auto left = duration_cast<milliseconds>(until - steady_clock::now()) + milliseconds(1);
        if (window->WaitForEvent(static_cast<int>(left.count()))) break;
    }
    Time::Rested(duration<double>(steady_clock::now() - restBegin).count());
}
