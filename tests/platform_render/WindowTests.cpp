/*
 * Checks the SDL window backend against the offscreen renderer, then the path from SDL events to
 * platform records and on to whole engine frames. The rendering tests draw one scene through both
 * renderers and compare pixels or screenshot bytes. The event tests push made-up SDL events into
 * the queue, or hand them straight to the translator, and look at the records that come out. The
 * last tests open a platform loop and step the engine by hand, so they rely on process-wide state:
 * the SDL queue, the environment, the engine and its fixed time step. That state has to be set
 * before a test and put back after it.
 */
#include "RenderTestSupport.h"

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/platform/Display.h"
#include "engine/platform/EventPump.h"
#include "engine/platform/PlatformLoop.h"
#include "engine/platform/Window.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using namespace render_test;

namespace {
// Both renderers get exactly these calls, so a differing pixel comes from the backend. The second
// rectangle has alpha 100 and overlaps the opaque first one from x 300 to 400 and y 200 to 300,
// which exercises blending. The text mixes Latin, Korean and Chinese, so fonts must be added
// beforehand. Presenting is left to the caller.
void DrawScene(Renderer& r) {
    r.BeginFrame();
    r.Clear({240, 230, 200, 255});
    r.FillRect({100, 100, 300, 200}, {200, 40, 40, 255});
    r.FillRect({300, 200, 300, 200}, {40, 40, 200, 100});
    TextStyle style;
    style.fontSize = 36;
    style.horizontal = HorizontalAlign::Center;
    r.DrawText("Hello 안녕 你好", {0, 500, 1280, 100}, style);
}

// SDL_Event is a union, so the position has to go into the member that matches the type. Motion
// and button events keep x and y at different places, and a value written to the wrong one would
// be read as some other field.
SDL_Event Mouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
    }
    return e;
}
}  // namespace

TEST(WindowBackend, DrawsTheSamePixelsAsOffscreen) {
    auto window = Window::Open({"test", 1280, 720, WindowResizing::Resizable});
    ASSERT_TRUE(window.IsOk()) << window.Error();
    auto onWindow = Renderer::CreateForWindow(*window.Value());
    ASSERT_TRUE(onWindow.IsOk()) << onWindow.Error();
    Renderer& w = *onWindow.Value();
    // Sized from the renderer's pixels and not from the 1280 by 720 asked for, since a
    // high-density screen can give a window more pixels than units.
    auto offscreen = Renderer::CreateOffscreen(w.PixelWidth(), w.PixelHeight());
    ASSERT_TRUE(w.Fonts().AddDefaultFonts().IsOk());
    ASSERT_TRUE(offscreen->Fonts().AddDefaultFonts().IsOk());

    DrawScene(w);
    DrawScene(*offscreen);
    // The pixels are read after Present, so the picture has to stay readable once it has been
    // shown.
    ASSERT_TRUE(w.Present().IsOk());
    int differing = 0;
    // Every second pixel both ways, a quarter of the picture: at 1280 by 720 that is 640 times
    // 360, or 230400 comparisons.
    for (int y = 0; y < w.PixelHeight(); y += 2)
        for (int x = 0; x < w.PixelWidth(); x += 2) differing += w.PixelAt(x, y) == offscreen->PixelAt(x, y) ? 0 : 1;
    EXPECT_EQ(differing, 0);

    TempFolder folder;
    EXPECT_TRUE(w.Screenshot(folder.Path() / "window.png").IsOk());
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "window.png"));

    // SDL keeps one screen saver setting for the whole process, so the test ends with it enabled
    // again.
    window.Value()->SetScreenSleepDisabled(true);
    EXPECT_FALSE(SDL_IsScreenSaverEnabled());
    window.Value()->SetScreenSleepDisabled(false);
    EXPECT_TRUE(SDL_IsScreenSaverEnabled());
}

// Reads the file in binary mode, so no byte is translated, with the empty braces serving as the
// end iterator. A file that can't be opened gives an empty string, and two such files would
// compare equal, so callers must first make sure that both were written.
std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The window's picture is replaced when it is resized: the frame after it draws the whole new
// size, and its screenshot is the offscreen one's to the byte.
TEST(WindowBackend, FollowsTheWindowSize) {
    auto window = Window::Open({"test", 640, 360, WindowResizing::Resizable});
    ASSERT_TRUE(window.IsOk()) << window.Error();
    auto r = Renderer::CreateForWindow(*window.Value());
    ASSERT_TRUE(r.IsOk());
    Renderer& w = *r.Value();
    ASSERT_TRUE(w.Fonts().AddDefaultFonts().IsOk());
    DrawScene(w);
    ASSERT_TRUE(w.Present().IsOk());

    window.Value()->SetSize(1000, 1000);
    window.Value()->PollEvents(w.Transform());
    DrawScene(w);
    EXPECT_EQ(w.PixelWidth(), 1000);
    EXPECT_EQ(w.PixelHeight(), 1000);
    // The 1280 by 720 reference has to fit whole, so the smaller ratio wins: 1000/1280 = 0.78125
    // against 1000/720 = 1.39.
    EXPECT_FLOAT_EQ(w.Transform().scale, 0.78125f);
    EXPECT_TRUE(w.Present().IsOk());

    auto offscreen = Renderer::CreateOffscreen(1000, 1000);
    ASSERT_TRUE(offscreen->Fonts().AddDefaultFonts().IsOk());
    DrawScene(*offscreen);
    TempFolder folder;
    ASSERT_TRUE(w.Screenshot(folder.Path() / "window.png").IsOk());
    ASSERT_TRUE(offscreen->Screenshot(folder.Path() / "offscreen.png").IsOk());
    EXPECT_EQ(FileBytes(folder.Path() / "window.png"), FileBytes(folder.Path() / "offscreen.png"));
}

TEST(WindowBackend, EventsBecomePlatformRecords) {
    auto window = Window::Open({"test", 1280, 720, WindowResizing::Resizable});
    ASSERT_TRUE(window.IsOk()) << window.Error();
    // Opening a window queues events of its own. Pumping first moves those still waiting in the
    // system into SDL's queue, so that the flush removes them too; otherwise they could turn up
    // among the records compared below.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);

    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_ESCAPE;
    SDL_PushEvent(&key);
    SDL_Event down = Mouse(SDL_MOUSEBUTTONDOWN, 640, 360);
    SDL_PushEvent(&down);
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    // The text lives in a fixed array inside the event, so the copy is bounded and terminated. The
    // syllable takes three bytes in UTF-8.
    SDL_strlcpy(text.text.text, "안", sizeof(text.text.text));
    SDL_PushEvent(&text);
    // Minimised (told twice, as a phone tells it once as a window and once as an application),
    // then restored twice: one trip to the background and back.
    for (Uint8 change : {SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED, SDL_WINDOWEVENT_RESTORED}) {
        SDL_Event windowEvent{};
        windowEvent.type = SDL_WINDOWEVENT;
        windowEvent.window.event = change;
        SDL_PushEvent(&windowEvent);
    }
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);

    // The screen has the reference size here, so the pointer position comes through unchanged as
    // 640, 360.
    const auto events = window.Value()->PollEvents(ReferenceToScreen::ForScreen(1280, 720));
    std::vector<PlatformEventKind> kinds;
    for (const PlatformEvent& e : events) kinds.push_back(e.kind);
    // Eight events were pushed and six records are expected, in the order of pushing: the four
    // window changes fold into one EnterBackground and one EnterForeground.
    const std::vector<PlatformEventKind> expected = {PlatformEventKind::KeyDown,         PlatformEventKind::PointerDown,
                                                     PlatformEventKind::TextInput,       PlatformEventKind::EnterBackground,
                                                     PlatformEventKind::EnterForeground, PlatformEventKind::Quit};
    // Fatal on purpose, because the lines below index into the events and need this exact
    // sequence.
    ASSERT_EQ(kinds, expected);
    EXPECT_EQ(events[0].key, Key::Escape);
    EXPECT_FLOAT_EQ(events[1].x, 640);
    EXPECT_FLOAT_EQ(events[1].y, 360);
    EXPECT_EQ(events[2].text, "안");
    EXPECT_TRUE(window.Value()->QuitRequested());
}

TEST(EventPump, MapsPointerToReferenceCoordinatesAndKeys) {
    const auto square = ReferenceToScreen::ForScreen(1000, 1000);
    struct Case {
        Uint32 type;
        int x, y;
        PlatformEventKind kind;
        float refX, refY;
    };
    // On a 1000 by 1000 screen the scale is 0.78125 and the picture is 562.5 high, which leaves
    // bars of 218.75 above and below. So y 500 gives (500 - 218.75) / 0.78125 = 360, y 218 gives
    // -0.96 and y 781 gives 719.68. Positions in a bar are passed on as they fall and are not
    // clamped to the picture.
    const Case cases[] = {
        {SDL_MOUSEBUTTONDOWN, 500, 500, PlatformEventKind::PointerDown, 640, 360},
        {SDL_MOUSEMOTION, 0, 218, PlatformEventKind::PointerMove, 0, -0.96f},  // in the bar: outside
        {SDL_MOUSEBUTTONUP, 1000, 781, PlatformEventKind::PointerUp, 1280, 719.68f},
    };
    for (const Case& c : cases) {
        auto e = EventPump::Translate(Mouse(c.type, c.x, c.y), square);
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->kind, c.kind);
        EXPECT_NEAR(e->x, c.refX, 0.01);
        EXPECT_NEAR(e->y, c.refY, 0.01);
    }
    // A high-density screen: two pixels per window unit.
    auto dense = EventPump::Translate(Mouse(SDL_MOUSEBUTTONDOWN, 640, 360), ReferenceToScreen::ForScreen(2560, 1440), 2, 2);
    // Window unit 640 times 2 is pixel 1280, and the scale of 2560/1280 = 2 brings it back to 640.
    EXPECT_NEAR(dense->x, 640, 0.01);

    // A right click gives an empty optional, not a pointer record.
    SDL_Event right = Mouse(SDL_MOUSEBUTTONDOWN, 1, 1);
    right.button.button = SDL_BUTTON_RIGHT;
    EXPECT_FALSE(EventPump::Translate(right, square).has_value());

    // Both enter keys map to the same Return, and a key without a mapping, F5 here, comes out as
    // Unknown.
    const std::pair<int, Key> keys[] = {{SDLK_ESCAPE, Key::Escape}, {SDLK_AC_BACK, Key::Back},
                                        {SDLK_RETURN, Key::Return}, {SDLK_KP_ENTER, Key::Return},
                                        {SDLK_LEFT, Key::Left},     {SDLK_a, Key::A},
                                        {SDLK_z, Key::Z},           {SDLK_7, Key::Digit7},
                                        {SDLK_F11, Key::F11},       {SDLK_F5, Key::Unknown}};
    for (auto [code, key] : keys) EXPECT_EQ(EventPump::TranslateKey(code), key) << code;
}

TEST(EventPump, TheWheelGivesNotchesAtThePointerWhicheverWayTheDesktopTurnsIt) {
    const auto square = ReferenceToScreen::ForScreen(1000, 1000);
    // The whole-number fields are filled by truncation, so a step of 0.5 becomes 0 there and
    // survives in the precise fields alone. The pointer position travels in the event itself, and
    // 500, 500 is the middle of the reference.
    auto wheel = [&](float x, float y, Uint32 direction) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.preciseX = x;
        e.wheel.preciseY = y;
        e.wheel.x = static_cast<Sint32>(x);
        e.wheel.y = static_cast<Sint32>(y);
        e.wheel.direction = direction;
        e.wheel.mouseX = 500;
        e.wheel.mouseY = 500;
        return EventPump::Translate(e, square);
    };
    auto down = wheel(0, -1, SDL_MOUSEWHEEL_NORMAL);
    ASSERT_TRUE(down.has_value());
    EXPECT_EQ(down->kind, PlatformEventKind::Wheel);
    EXPECT_NEAR(down->x, 640, 0.01);
    EXPECT_NEAR(down->y, 360, 0.01);
    EXPECT_EQ(down->wheelY, -1);
    auto flipped = wheel(0.5f, -1, SDL_MOUSEWHEEL_FLIPPED);  // "natural scrolling" on a touchpad
    ASSERT_TRUE(flipped.has_value());
    // A flipped direction negates both axes: 0.5 becomes -0.5 and -1 becomes 1.
    EXPECT_EQ(flipped->wheelX, -0.5f);
    EXPECT_EQ(flipped->wheelY, 1);
    EXPECT_FALSE(wheel(0, 0, SDL_MOUSEWHEEL_NORMAL).has_value());
}

TEST(WindowBackend, FramesGoWithoutOpenGlWhereNoGraphicsCardIs) {
    TempFolder dri;
    // Either variable can decide the answer by itself, so a value set on the machine running the
    // tests would hide what the folder contains.
    unsetenv("LIBGL_ALWAYS_SOFTWARE");
    unsetenv("GALLIUM_DRIVER");
    EXPECT_TRUE(Window::SoftwareOnlyGraphics(dri.Path() / "missing"));
    EXPECT_TRUE(Window::SoftwareOnlyGraphics(dri.Path())) << "no render node";
    // The temporary stream closes at the end of the statement, so the file is there before the
    // next check.
    std::ofstream(dri.Path() / "card0").put('x');
    EXPECT_TRUE(Window::SoftwareOnlyGraphics(dri.Path())) << "a display controller alone draws nothing";
    std::ofstream(dri.Path() / "renderD128").put('x');
    EXPECT_FALSE(Window::SoftwareOnlyGraphics(dri.Path())) << "a graphics card";
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    EXPECT_TRUE(Window::SoftwareOnlyGraphics(dri.Path())) << "Mesa told to draw in software";
    // Cleared so that the next check depends on the other variable alone.
    unsetenv("GALLIUM_DRIVER");
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    EXPECT_TRUE(Window::SoftwareOnlyGraphics(dri.Path()));
    // The value counts, not just its presence: 0 leaves the decision to the folder, which still
    // holds a render node.
    setenv("LIBGL_ALWAYS_SOFTWARE", "0", 1);
    EXPECT_FALSE(Window::SoftwareOnlyGraphics(dri.Path()));
    unsetenv("LIBGL_ALWAYS_SOFTWARE");
}

TEST(WindowBackend, F11SwitchesTheWindowToFullScreenAndBack) {
    Engine::Reset();
    Time::SetFixedStep(1.0 / 60.0);
    auto loop = PlatformLoop::Open(Backend::Window);
    ASSERT_TRUE(loop.IsOk()) << loop.Error();
    PlatformLoop& platform = *loop.Value();
    std::vector<bool> told;
    platform.FullScreenChanged().Add([&](bool on) { told.push_back(on); });
    Window& window = *Display::CurrentWindow();
    // The key is released in a frame of its own, so the second tap arrives as a fresh press.
    // SDL_PushEvent returns 1 when the event was queued.
    auto tapF11 = [] {
        SDL_Event key{};
        key.type = SDL_KEYDOWN;
        key.key.keysym.sym = SDLK_F11;
        ASSERT_EQ(SDL_PushEvent(&key), 1);
        Engine::RunFrame();
        key.type = SDL_KEYUP;
        ASSERT_EQ(SDL_PushEvent(&key), 1);
        Engine::RunFrame();
    };
    tapF11();
    EXPECT_TRUE(platform.IsFullScreen());
    EXPECT_TRUE(window.IsFullScreen());
    tapF11();
    EXPECT_FALSE(platform.IsFullScreen());
    EXPECT_FALSE(window.IsFullScreen());
    // The second call changes nothing and must not be reported: two taps and two calls give three
    // entries.
    platform.SetFullScreen(true);
    platform.SetFullScreen(true);
    EXPECT_EQ(told, (std::vector<bool>{true, false, true})) << "each change told once";
    // The handler refers to the local list, which is declared after the loop and would be
    // destroyed before it. Closing the loop here ends it while the list still exists.
    loop.Value().reset();
    Engine::Reset();
}

TEST(WindowBackend, AWindowRunDrawsOnlyWhatChangedAndNothingWhileHidden) {
    Engine::Reset();
    Time::SetFixedStep(1.0 / 60.0);
    auto loop = PlatformLoop::Open(Backend::Window);
    ASSERT_TRUE(loop.IsOk()) << loop.Error();
    // Each drawn frame passes twice: once folded into a digest, once drawn when that differs.
    int passes = 0;
    RenderColor colour{200, 40, 40, 255};
    // The handler captures locals by reference while the event is reached through a static call,
    // so the id is kept to remove it before the test returns.
    const HandlerId drawing = Display::OnDraw().Add([&](Renderer& r) {
        ++passes;
        r.FillRect({0, 0, 100, 100}, colour);
    });
    Renderer& screen = *Display::CurrentRenderer();
    // The settle time in frames at 60 a second, with two more to cover the fraction the cast
    // drops.
    const int settle = static_cast<int>(Engine::SettleSeconds * 60) + 2;
    Engine::RunFrames(settle);
    EXPECT_EQ(screen.PixelAt(10, 10), colour);
    passes = 0;
    Engine::RunFrames(30);
    EXPECT_EQ(passes, 0) << "nothing happened: not even a digest";

    Engine::RequestFrame();
    Engine::RunFrame();
    EXPECT_EQ(passes, 1) << "a busy frame with the same picture: the digest alone";
    colour = {40, 200, 40, 255};
    Engine::RequestFrame();
    Engine::RunFrame();
    // The count goes on from 1: one more digest pass and, as the digest differs, one drawing pass.
    EXPECT_EQ(passes, 3) << "a changed picture is drawn";
    EXPECT_EQ(screen.PixelAt(10, 10), colour);

    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_EXPOSED;
    // Settling again lets the effects of the colour change run out, so the passes counted next
    // come from the exposed event alone.
    Engine::RunFrames(settle);
    passes = 0;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
    Engine::RunFrame();
    EXPECT_EQ(passes, 2) << "an uncovered window is drawn again";

    // The only window open is the loop's.
    SDL_Window* window = nullptr;
    // SDL numbers windows upwards from 1, and windows opened by earlier tests have used up some
    // ids, so the loop's window is searched for.
    for (Uint32 id = 1; id < 1000 && !window; ++id) window = SDL_GetWindowFromID(id);
    ASSERT_NE(window, nullptr);
    SDL_HideWindow(window);
    passes = 0;
    colour = {40, 40, 200, 255};
    // The frame is asked for and the colour has changed, so being hidden is the one thing left
    // that can hold back both passes.
    Engine::RequestFrame();
    Engine::RunFrames(5);
    EXPECT_EQ(passes, 0) << "nothing of a hidden window is seen";
    SDL_ShowWindow(window);
    // No frame is requested here: showing the window has to be enough to bring out the colour set
    // while it was hidden.
    Engine::RunFrame();
    EXPECT_EQ(passes, 2) << "shown again: drawn at once";
    EXPECT_EQ(screen.PixelAt(10, 10), colour);

    Display::OnDraw().Remove(drawing);
    loop.Value().reset();
    Engine::Reset();
    // The fixed step is shared by the whole process and would carry over into later tests.
    Time::SetFixedStep(std::nullopt);
}
