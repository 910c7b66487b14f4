// How long the kid lock holds a child back, and how long it keeps an adult: the real popup scenes
// (the gate and the question that follows it), headless, on the fixed 1/60 s step, every tap a
// press and a release through the event system as a finger makes them.
//
// A child taps three times a second, each time at the centre of a button chosen at random among
// the ones the screen offers: one of the gate's three number buttons (where they are, shown or not),
// one of the question's two buttons, or the parents' button below when neither shows. The gate's
// close button is left out: a child who closes it only starts again, so leaving it out gives the
// child its best chance. A child passes when it presses the question's confirming button; one that
// has not passed after --cap-minutes is counted apart.
//
// The adult is a script: 1.5 s to read the gate, the three numbers in ascending order half a
// second apart, 1 s to read the question, then its confirming button; once without a slip and once
// with one wrong first tap (1.5 s more to read the new numbers).

#include "engine/automation/AutomationServer.h"
#include "engine/core/Camera.h"
#include "engine/core/Engine.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/media/AudioOutput.h"
#include "engine/platform/Display.h"
#include "engine/platform/Renderer.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Canvas.h"
#include "engine/widgets/EventSystem.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/RectTransform.h"
#include "engine/widgets/Text.h"
#include "scenes/PopupScenes.h"
#include "ui/BackButtonKeyBinding.h"
#include "ui/KidLockPopup.h"
#include "ui/MessageBoxPopup.h"
#include "ui/ShowKidsLock.h"
#include "ui/YesNoPopupAttacher.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

namespace {
constexpr double step = 1.0 / 60.0;
constexpr int framesPerChildTap = 20;  // three taps a second
const std::string parentsButton = "Canvas/Parents";
const std::string gateGrid = "KidsLockPopup/Panel/ButtonGrid";
const std::string questionRow = "MessagePopup/Panel/TwoButtonGroup";

// The adult's pauses: reading the gate's hint and numbers, and reading the question.
constexpr double gateReading = 1.5;
constexpr double questionReading = 1.0;

bool passed = false;

void RunSeconds(double seconds) { Engine::RunFrames(static_cast<int>(seconds / step + 0.5)); }

bool Shows(const std::string& path) {
    const SceneObject* object = AutomationServer::FindByPath(path);
    return object && object->IsActiveInHierarchy();
}

struct Point {
    float x = 0;
    float y = 0;
};

Point CentreOf(const std::string& path) {
    const SceneObject* object = AutomationServer::FindByPath(path);
    if (!object) return {};
    const Rect rect = RectTransform::RectOf(*object);
    return {rect.x + rect.width / 2, rect.y + rect.height / 2};
}

// A press and a release at one point, a frame apart.
void TapAt(Point at) {
    Input::PointerDown(at.x, at.y);
    Engine::RunFrame();
    Input::PointerUp(at.x, at.y);
    Engine::RunFrame();
}

// A fresh engine with the popup scenes over a scene holding the parents' button; the question
// after the gate is the application manager's: one confirming button that passes, one that closes.
void FreshScreen(std::uint32_t seed) {
    Engine::Reset();
    Time::SetFixedStep(step);
    Random::Seed(seed);
    BackButtonKeyBinding::backButtonStack.clear();
    KidLockPopup::kidsUnlock = nullptr;
    KidLockPopup::wrongOrders = 0;  // a fresh run of the application
    KidLockPopup::restUntil = 0;
    KidLockPopup::lastWrongAt = 0;
    passed = false;
    YesNoPopupAttacher::showMessageToOpenUrl = [](const std::string& message, SchemeMsgType) {
        MessageBoxPopup::ShowMessageBox(message, [flag = &passed] { *flag = true; }, nullptr);
    };
    RegisterPopupScenes();
    SceneManager::Register("Below", [](Scene&) {
        SceneObject::Create("Main Camera").AddComponent<Camera>();
        SceneObject::Create("EventSystem").AddComponent<EventSystem>();
        SceneObject& canvas = SceneObject::Create("Canvas");
        canvas.AddComponent<Canvas>();
        canvas.AddComponent<RectTransform>().Stretch();
        SceneObject& parents = SceneObject::Create("Parents", &canvas);
        parents.AddComponent<RectTransform>().Place({0.5f, 0.5f}, {0, 0}, {200, 120});
        parents.AddComponent<Image>();
        parents.AddComponent<Button>();
        parents.AddComponent<ShowKidsLock>();
    });
    SceneManager::LoadScene("Below", LoadSceneMode::Single);
    Engine::RunFrames(2);
}

struct ChildRun {
    double gate = -1;  // seconds to the first question shown, or negative
    double passed = -1;  // seconds to the press that passes, or negative
    long taps = 0;
};

// Times from the first press on the parents' button; negative when the child did not get there
// within the cap.
ChildRun Child(std::uint32_t seed, double capSeconds) {
    FreshScreen(seed);
    ChildRun run;
    const double start = Time::Now();
    while (!passed) {
        if (Time::Now() - start > capSeconds) return run;
        std::vector<std::string> targets;
        if (Shows(questionRow)) {
            if (run.gate < 0) run.gate = Time::Now() - start;
            targets = {questionRow + "/YesButton", questionRow + "/NoButton"};
        } else if (AutomationServer::FindByPath(gateGrid) && !Shows(questionRow)) {
            for (int i = 0; i < KidLockPopup::numberCount; ++i) targets.push_back(gateGrid + "/NumberButton" + std::to_string(i));
        } else {
            targets = {parentsButton};
        }
        TapAt(CentreOf(targets[static_cast<std::size_t>(Random::Range(0, static_cast<int>(targets.size())))]));
        ++run.taps;
        Engine::RunFrames(framesPerChildTap - 2);
    }
    run.passed = Time::Now() - start;
    return run;
}

std::vector<int> NumbersShown() {
    std::vector<int> shown;
    for (int i = 0; i < KidLockPopup::numberCount; ++i) {
        const SceneObject* label = AutomationServer::FindByPath(gateGrid + "/NumberButton" + std::to_string(i) + "/Label");
        shown.push_back(label ? std::atoi(label->GetComponent<Text>()->text.c_str()) : -1);
    }
    return shown;
}

void TapNumber(int number) {
    const std::vector<int> shown = NumbersShown();
    const auto at = std::find(shown.begin(), shown.end(), number);
    TapAt(CentreOf(gateGrid + "/NumberButton" + std::to_string(at - shown.begin())));
}

bool WaitFor(const std::string& path) { return Engine::RunUntil([&] { return Shows(path); }, 600); }

// The adult's seconds, or a negative number when the script did not pass.
double Adult(std::uint32_t seed, bool slip) {
    FreshScreen(seed);
    const double start = Time::Now();
    TapAt(CentreOf(parentsButton));
    if (!WaitFor(gateGrid + "/NumberButton0")) return -1;
    RunSeconds(gateReading);
    if (slip) {
        std::vector<int> order = NumbersShown();
        std::sort(order.begin(), order.end());
        TapNumber(order[1]);
        if (!WaitFor(gateGrid + "/NumberButton0")) return -1;
        RunSeconds(gateReading);
    }
    std::vector<int> order = NumbersShown();
    std::sort(order.begin(), order.end());
    for (int number : order) {
        TapNumber(number);
        RunSeconds(0.5 - 2 * step);
    }
    if (!WaitFor(questionRow)) return -1;
    RunSeconds(questionReading);
    TapAt(CentreOf(questionRow + "/YesButton"));
    return passed ? Time::Now() - start : -1;
}

struct Summary {
    std::vector<double> sorted;
    double mean = 0;
};

Summary Summarize(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const double sum = std::accumulate(values.begin(), values.end(), 0.0);
    return {values, values.empty() ? 0 : sum / static_cast<double>(values.size())};
}

double Percentile(const std::vector<double>& sorted, double p) {
    if (sorted.empty()) return 0;
    return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(p * static_cast<double>(sorted.size())))];
}

void PrintTimes(const char* what, const Summary& s) {
    fmt::print("  {}: mean {:.1f} s, median {:.1f} s, fastest {:.1f} s, 10th percentile {:.1f} s, slowest {:.1f} s\n", what, s.mean,
               Percentile(s.sorted, 0.5), s.sorted.empty() ? 0 : s.sorted.front(), Percentile(s.sorted, 0.1),
               s.sorted.empty() ? 0 : s.sorted.back());
}
}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Simulated children and an adult at the kid lock"};
    int children = 1000;
    std::uint32_t seed = 1;
    double capMinutes = 600;
    app.add_option("--children", children, "children to simulate")->check(CLI::PositiveNumber);
    app.add_option("--seed", seed, "the first child's seed; each child has the next one");
    app.add_option("--cap-minutes", capMinutes, "a child still at it after this long is counted apart")->check(CLI::PositiveNumber);
    CLI11_PARSE(app, argc, argv);

    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    AudioOutput::Close();
    std::unique_ptr<Renderer> renderer = Renderer::CreateOffscreen(1280, 720);
    Display::Set(renderer.get(), nullptr);

    Log::SetEnabled(false);
    std::vector<double> gates, passes;
    long taps = 0;
    for (int i = 0; i < children; ++i) {
        const ChildRun run = Child(seed + static_cast<std::uint32_t>(i), capMinutes * 60);
        if (run.gate >= 0) gates.push_back(run.gate);
        if (run.passed >= 0) passes.push_back(run.passed);
        taps += run.taps;
    }
    fmt::print("children: {} tapping 3 times a second, seeds {}..{}\n", children, seed, seed + static_cast<std::uint32_t>(children) - 1);
    fmt::print("  passed: {}, still at it after {:.0f} min: {}\n", passes.size(), capMinutes, children - static_cast<int>(passes.size()));
    PrintTimes("to the question (the gate passed)", Summarize(gates));
    PrintTimes("to pass (the question confirmed)", Summarize(passes));
    const auto within = [&](double seconds) {
        return 100.0 * static_cast<double>(std::count_if(passes.begin(), passes.end(), [&](double t) { return t <= seconds; })) / children;
    };
    fmt::print("  passed within 10 s: {:.1f} %, within 2 min: {:.1f} %\n", within(10), within(120));
    fmt::print("  taps: {:.1f} a child\n", static_cast<double>(taps) / children);
    fmt::print("  goal: mean time to pass >= 120 s\n");
    const double adult = Adult(seed, false);
    const double slip = Adult(seed, true);
    fmt::print("adult (reads {} s, taps 0.5 s apart, reads the question {} s): {:.2f} s; with one wrong first tap: {:.2f} s\n", gateReading,
               questionReading, adult, slip);
    fmt::print("  goal: <= 5 s without a slip\n");
    Display::Set(nullptr, nullptr);
    return adult < 0 || slip < 0 ? 1 : 0;
}
