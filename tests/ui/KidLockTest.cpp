/*
 * Plays the number gate in a running scene: three numbers must be tapped in ascending order, a
 * wrong tap brings new ones, repeated wrong orders make the gate rest, and a callback reports true
 * for a pass and false for closing. Tests that need known numbers queue the random draws before
 * the gate opens; others fix the seed or read the numbers off the buttons. Taps are then judged by
 * the recorded outcomes, the loaded scenes and the static counters of KidLockPopup. Loops over
 * cases call SetUp themselves, so that each case begins with a new scene.
 */
#include "PopupFixture.h"

#include "common/CommonExtension.h"
#include "engine/core/FindObjects.h"
#include "engine/core/Random.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Canvas.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/RectTransform.h"
#include "engine/widgets/Text.h"
#include "ui/ShowKidsLock.h"
#include "ui/YesNoPopupAttacher.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <numeric>
#include <set>
#include <utility>
#include <vector>

namespace {
const std::string grid = "KidsLockPopup/Panel/ButtonGrid";
const std::string closeButton = "KidsLockPopup/Panel/CloseButton";
const std::string hint = "KidsLockPopup/Panel/Hint";

std::string NumberButton(int index) { return grid + "/NumberButton" + std::to_string(index); }

// The pool positions that make the gate draw these challenges: each draw takes its number out of
// what is left of 1..99.
std::vector<int> PositionsOf(const std::vector<std::vector<int>>& challenges) {
    // For {42, 7, 19} the result is 41, 6, 17: 42 sits at index 41 of 1..99, 7 at index 6, and 19
    // at index 17 instead of 18 because 7 has already been taken out below it.
    std::vector<int> positions;
    for (const auto& numbers : challenges) {
        // Each challenge starts from a full pool, so a number may come back in a later challenge
        // but not within one.
        std::vector<int> pool(99);
        std::iota(pool.begin(), pool.end(), 1);
        for (int n : numbers) {
            // Every number must lie in 1..99 and appear once per challenge; otherwise find returns
            // end(), which erase must not be given.
            const auto at = std::find(pool.begin(), pool.end(), n);
            positions.push_back(static_cast<int>(at - pool.begin()));
            pool.erase(at);
        }
    }
    return positions;
}

// The numbers on the buttons of a gate, in button order.
std::vector<int> ShownOn(const SceneObject& gate) {
    // A missing label becomes -1 rather than being left out, so an index in the result is always
    // the index of the button.
    std::vector<int> shown;
    for (int i = 0; i < KidLockPopup::numberCount; ++i) {
        const SceneObject* label = gate.Find("Panel/ButtonGrid/NumberButton" + std::to_string(i) + "/Label");
        shown.push_back(label ? std::atoi(label->GetComponent<Text>()->text.c_str()) : -1);
    }
    return shown;
}

// Call this only while a gate is loaded, because the object found is dereferenced at once.
std::vector<int> Shown() { return ShownOn(*AutomationServer::FindByPath("KidsLockPopup")); }

// The index of the button showing the number, or -1.
int ButtonShowing(const SceneObject& gate, int number) {
    // With 42, 7, 19 on the buttons, 19 gives 2 and 5 gives -1.
    const std::vector<int> shown = ShownOn(gate);
    const auto at = std::find(shown.begin(), shown.end(), number);
    return at == shown.end() ? -1 : static_cast<int>(at - shown.begin());
}

SceneObject& Canvas2D(const std::string& name) {
    SceneObject& root = SceneObject::Create(name);
    root.AddComponent<Canvas>();
    root.AddComponent<RectTransform>().Stretch();
    return root;
}

// A button in the middle of the scene below the gate.
SceneObject& ButtonBelow(SceneObject& canvas, const std::string& name) {
    SceneObject& object = SceneObject::Create(name, &canvas);
    object.AddComponent<RectTransform>().Place({0.5f, 0.5f}, {0, 0}, {400, 200});
    object.AddComponent<Image>();
    object.AddComponent<Button>();
    return object;
}
}  // namespace

// Adds to the popup fixture a record of the gate's answers and the means to open the gate and tap
// by number instead of by button position.
class KidLockTest : public PopupTest {
protected:
    void TearDown() override {
        // The hook is static and the tests store lambdas in it that refer to their own local
        // variables, so it must be emptied before another test can reach it.
        YesNoPopupAttacher::showMessageToOpenUrl = nullptr;
        LocalizedTextManager::Install();
        PopupTest::TearDown();
    }

    void Open() {
        // The callback writes into this fixture, so a gate must not answer after the fixture is
        // gone.
        KidLockPopup::ShowKidsLockPopup([this](bool passed) { outcomes.push_back(passed); });
        ASSERT_TRUE(WaitActive(grid));
    }
    // Taps the button showing the number, through the real pointer path.
    static void Tap(int number) {
        // The button is looked up again for every tap, since a wrong tap changes which number is
        // where. A failed assertion here leaves Tap only; the test itself runs on.
        const int index = ButtonShowing(*AutomationServer::FindByPath("KidsLockPopup"), number);
        ASSERT_GE(index, 0) << number << " is not on the gate";
        Click(NumberButton(index));
    }

    // One entry per answer of the gate: true for a pass, false for closing. Wrong taps add
    // nothing.
    std::vector<bool> outcomes;
};

TEST_F(KidLockTest, TapsInAscendingOrderPassAndAnyOtherTapDrawsNewNumbers) {
    // The buttons read 42, 7, 19 from first to last, so the order on screen differs from the order
    // to tap and the two cannot be confused.
    const std::vector<int> first{42, 7, 19};
    const std::vector<int> next{5, 86, 31};
    struct Case {
        const char* name;
        std::vector<int> taps;
        // Counts taps from 1. For {7, 42} it is 2: after the 7 the first numbers still stand,
        // after the 42 the next ones show.
        std::size_t redrawnAtTap;  // 0: the taps pass the gate
    } cases[] = {
        {"ascending", {7, 19, 42}, 0},
        {"the middle number skipped", {7, 42}, 2},
        {"the first number twice", {7, 7}, 2},
        {"the last number wrong", {7, 19, 19}, 3},
        {"button order", {42}, 1},
        {"a wrong first tap", {19}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        outcomes.clear();
        // Both challenges are queued as six positions: 41, 6, 17 for the first and 4, 84, 29 for
        // the one that a wrong tap brings up.
        Random::QueueDraws(PositionsOf({first, next}));
        Open();
        ASSERT_EQ(Shown(), first);
        for (std::size_t tap = 1; tap <= c.taps.size(); ++tap) {
            Tap(c.taps[tap - 1]);
            if (c.redrawnAtTap == 0 && tap == c.taps.size()) break;  // passed: the gate is gone
            const bool redrawn = c.redrawnAtTap != 0 && tap >= c.redrawnAtTap;
            EXPECT_EQ(Shown(), redrawn ? next : first) << "after tap " << tap;
        }
        // After a redraw the gate must be as new: no answer given, no press counted, still one
        // scene. Tapping the second challenge in order then passes it, so each case ends in the
        // same single true.
        if (c.redrawnAtTap != 0) {
            EXPECT_TRUE(outcomes.empty());
            EXPECT_EQ(KidLockPopup::pressCount, 0);
            EXPECT_EQ(Loaded(KidLockPopup::SceneName), 1) << "wrong taps only replace the numbers";
            for (int n : {5, 31, 86}) Tap(n);  // no limit on attempts
        }
        EXPECT_EQ(outcomes, std::vector<bool>{true});
        // The answer arrives with the last tap, but the scene is only expected to be gone after
        // one more frame.
        Engine::RunFrame();
        EXPECT_EQ(Loaded(KidLockPopup::SceneName), 0);
        EXPECT_TRUE(BackButtonKeyBinding::backButtonStack.empty());
    }
}

TEST_F(KidLockTest, ClosingReportsFalseAndLeavesTheSceneBelowAsItWas) {
    struct Case {
        const char* name;
        std::function<void()> close;
    } cases[] = {
        {"close button", [] { Click(closeButton); }},
        {"back key", [] { BackKey(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        outcomes.clear();
        // Counts presses that reach the scene below, whether by pointer or by back key.
        int back = 0;
        SceneObject& canvas = Canvas2D("Canvas");
        ButtonBelow(canvas, "Back").GetComponent<Button>()->onClick.Add([&] { ++back; });
        canvas.Find("Back")->AddComponent<BackButtonKeyBinding>();
        Engine::RunFrame();

        // Two challenges for two openings: the first is abandoned after one tap, the second must
        // show when the gate opens again.
        Random::QueueDraws(PositionsOf({{42, 7, 19}, {5, 86, 31}}));
        Open();
        EXPECT_FALSE(PointerActions::Click("Canvas/Back").IsOk()) << "the gate takes every press meant for the scene below";
        // Leaves the gate half solved, so that the check of pressCount after reopening would
        // notice progress carried over.
        Tap(7);  // one correct tap, then the parent changes their mind
        c.close();
        Engine::RunFrame();
        EXPECT_EQ(outcomes, std::vector<bool>{false});
        EXPECT_EQ(Loaded(KidLockPopup::SceneName), 0);
        EXPECT_EQ(back, 0) << "the press that closed the gate pressed the button below too";
        // The one entry left belongs to the Back button below. The next back key must therefore
        // press that button, which the count going from 0 to 1 shows.
        EXPECT_EQ(BackButtonKeyBinding::backButtonStack.size(), 1u);
        BackKey();
        EXPECT_EQ(back, 1);

        Open();
        EXPECT_EQ(Shown(), (std::vector<int>{5, 86, 31})) << "each opening draws a fresh challenge";
        EXPECT_EQ(KidLockPopup::pressCount, 0);
        Click(closeButton);
        // Opening again and closing adds exactly one more false, so the first callback is not
        // called a second time.
        EXPECT_EQ(outcomes, (std::vector<bool>{false, false}));
    }
}

TEST_F(KidLockTest, EveryDrawShowsThreeDistinctNumbersFrom1To99AndTheOrderToTap) {
    // A fixed seed makes the thousand draws the same on every run.
    Random::Seed(2024);
    Open();
    KidLockPopup* gate = FindObjectOfType<KidLockPopup>();
    ASSERT_NE(gate, nullptr);
    std::set<int> seen;
    for (int draw = 0; draw < 1000; ++draw) {
        // Round 0 checks the numbers drawn by opening the gate; the later rounds check those drawn
        // by ResetChallenge.
        if (draw > 0) gate->ResetChallenge();
        const std::vector<int> shown = Shown();
        // A set drops duplicates, so a size of 3 means that no number appears twice.
        ASSERT_EQ(std::set<int>(shown.begin(), shown.end()).size(), 3u) << "draw " << draw;
        for (int n : shown) {
            ASSERT_GE(n, 1);
            ASSERT_LE(n, 99);
            seen.insert(n);
        }
        std::vector<int> ascending = shown;
        std::sort(ascending.begin(), ascending.end());
        // The two static lists must agree with the labels: one keeps the button order, such as 42,
        // 7, 19, and the other the order to tap, 7, 19, 42.
        ASSERT_EQ(KidLockPopup::numberChoiceList, shown);
        ASSERT_EQ(KidLockPopup::numberSortValueList, ascending);
        ASSERT_EQ(KidLockPopup::pressCount, 0);
    }
    // A thousand rounds show 3000 numbers, about 30 for each of the 99 values, so a missing value
    // points to a wrong range, such as one that stops at 98.
    EXPECT_EQ(seen.size(), 99u) << "every number of 1..99 comes up";
}

TEST_F(KidLockTest, ShowKidsLockOffersTheProfilePageOnlyOnceTheGateIsPassed) {
    // Other keys come back unchanged, so the expected question can only appear if this very key
    // was looked up.
    CommonExtension::SetTextLookup([](const std::string& key) { return key == "LAUNCHER_PROFILE" ? "Open the profiles?" : key; });
    std::vector<std::pair<std::string, SchemeMsgType>> asked;
    // Records the question instead of showing it, which lets the test count how often it was asked
    // and with which type.
    YesNoPopupAttacher::showMessageToOpenUrl = [&](const std::string& message, SchemeMsgType type) { asked.emplace_back(message, type); };
    SceneObject& canvas = Canvas2D("Canvas");
    ButtonBelow(canvas, "Parents").AddComponent<ShowKidsLock>();
    Engine::RunFrame();

    Click("Canvas/Parents");
    ASSERT_TRUE(WaitActive(grid));
    // This opening is closed unsolved, so its numbers do not matter and nothing is queued for it.
    Click(closeButton);
    Engine::RunFrame();
    EXPECT_TRUE(asked.empty()) << "a closed gate offers nothing";

    Random::QueueDraws(PositionsOf({{42, 7, 19}}));
    Click("Canvas/Parents");
    ASSERT_TRUE(WaitActive(grid));
    for (int n : {7, 19, 42}) Tap(n);
    // The question is asked during the last correct tap: no frame is run between that tap and this
    // check.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].first, "Open the profiles?");
    EXPECT_EQ(asked[0].second, SchemeMsgType::Profile);
}

TEST_F(KidLockTest, HintSpeaksTheCurrentLanguageUnlessTheTextTableHasIt) {
    struct Case {
        int language;
        // A few words that occur in the hint of this language, so the rest of the sentence may
        // change without breaking the test.
        const char* needle;
    } cases[] = {{LocalizedTextManager::English, "smallest"},
                 {LocalizedTextManager::French, "plus petit"},
                 {LocalizedTextManager::Spanish, "más pequeño"},
                 {LocalizedTextManager::Korean, "작은 숫자"},
                 {LocalizedTextManager::ChineseSimplified, "从小到大"}};
    for (const Case& c : cases) {
        SetUp();
        // Set before the gate opens; changing the language while the gate is showing is not
        // covered here.
        LocalizedTextManager::SetLanguage(c.language);
        Open();
        const std::string shown = AutomationServer::FindByPath(hint)->GetComponent<Text>()->text;
        EXPECT_NE(shown.find(c.needle), std::string::npos) << shown;
    }
    SetUp();
    // A text found under HintKey takes precedence over the built-in hint.
    CommonExtension::SetTextLookup([](const std::string& key) { return key == KidLockPopup::HintKey ? "Grown-ups: smallest first" : key; });
    Open();
    EXPECT_EQ(AutomationServer::FindByPath(hint)->GetComponent<Text>()->text, "Grown-ups: smallest first");
}

TEST_F(KidLockTest, TwoGatesOpenedAtOnceAreOneGate) {
    // The copies draw in loading order: the lower one gets 5, 86, 31 and the upper one 42, 7, 19.
    Random::QueueDraws(PositionsOf({{5, 86, 31}, {42, 7, 19}}));
    const auto record = [this](bool passed) { outcomes.push_back(passed); };
    KidLockPopup::ShowKidsLockPopup(record);
    // The second request comes before any frame has run, so neither copy is showing yet.
    KidLockPopup::ShowKidsLockPopup(record);
    ASSERT_TRUE(WaitActive(grid));
    const std::vector<Scene*> copies = SceneManager::GetScenesByName(KidLockPopup::SceneName);
    ASSERT_EQ(copies.size(), 2u);
    // The copy loaded last is on top and takes the presses; both have their buttons in one place.
    const SceneObject* top = nullptr;
    for (const auto& root : copies.back()->Roots())
        if (root->name == "KidsLockPopup") top = root.get();
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(ShownOn(*top), (std::vector<int>{42, 7, 19}));
    for (int n : {7, 19, 42}) {
        const int index = ButtonShowing(*top, n);
        ASSERT_GE(index, 0);
        // The button is taken from the top copy itself, because both copies have the same path and
        // a path could not tell them apart.
        const Rect rect = RectTransform::RectOf(*top->Find("Panel/ButtonGrid/NumberButton" + std::to_string(index)));
        Input::PointerDown(rect.x + rect.width / 2, rect.y + rect.height / 2);
        Engine::RunFrame();
        Input::PointerUp(rect.x + rect.width / 2, rect.y + rect.height / 2);
        Engine::RunFrame();
    }
    Engine::RunFrame();
    // Two callbacks were handed in, yet a single pass must give a single answer.
    EXPECT_EQ(outcomes, std::vector<bool>{true});
    EXPECT_EQ(Loaded(KidLockPopup::SceneName), 0) << "the copies are one gate: all of them go";
    EXPECT_TRUE(BackButtonKeyBinding::backButtonStack.empty());
}

namespace {
// The visible ring is the sign of a rest; with no gate loaded there is no ring and the result is
// false.
bool GateResting() {
    const SceneObject* ring = AutomationServer::FindByPath("KidsLockPopup/Panel/RestRing");
    return ring && ring->IsActiveInHierarchy();
}

// Dots that are missing or hidden count as unlit, so the result runs from 0 to 24.
int DotsLit() {
    int lit = 0;
    for (int i = 0; i < 24; ++i) {
        const SceneObject* dot = AutomationServer::FindByPath("KidsLockPopup/Panel/RestRing/Dot" + std::to_string(i));
        lit += dot && dot->IsActiveInHierarchy() ? 1 : 0;
    }
    return lit;
}

// A press and release where a number button is, shown or not: what a child's finger does.
void PressWhereNumberIs(int index) {
    // Uses the rectangle and raw pointer events so that it also works while the numbers are
    // hidden. Each press takes two frames, which the timing checks have to allow for.
    const Rect rect = RectTransform::RectOf(*AutomationServer::FindByPath(NumberButton(index)));
    Input::PointerDown(rect.x + rect.width / 2, rect.y + rect.height / 2);
    Engine::RunFrame();
    Input::PointerUp(rect.x + rect.width / 2, rect.y + rect.height / 2);
    Engine::RunFrame();
}

// A wrong order: the largest number first.
void TapWrongOrder() {
    // The three numbers are distinct, so starting with the largest is always wrong and one press
    // makes one wrong order. With 42, 7, 19 it presses button 0.
    const std::vector<int> shown = Shown();
    const int largest = static_cast<int>(std::max_element(shown.begin(), shown.end()) - shown.begin());
    PressWhereNumberIs(largest);
}

void TapRightOrder() {
    // The order is read once before the first tap; it stays valid because correct taps do not
    // redraw the numbers.
    std::vector<int> order = Shown();
    std::sort(order.begin(), order.end());
    for (int n : order) {
        const int index = ButtonShowing(*AutomationServer::FindByPath("KidsLockPopup"), n);
        PressWhereNumberIs(index);
    }
}

// Runs frames while the gate rests (bounded a little past the longest rest); the seconds it rested.
double RestRunsOut() {
    const double start = Time::Now();
    // Counts 60 frames to the second: a longest rest of 60 s allows 3660 frames, so a rest that
    // never ends fails the test instead of hanging it.
    const int limit = static_cast<int>((KidLockPopup::longestRestSeconds + 1) * 60);
    EXPECT_TRUE(Engine::RunUntil([] { return !GateResting(); }, limit)) << "the rest never ends";
    return Time::Now() - start;
}
}  // namespace

TEST_F(KidLockTest, EverySecondWrongOrderInARowRestsTheGateTwiceAsLongUpToAMinute) {
    Random::Seed(7);
    Open();
    // Ten wrong orders: every second one rests the gate, 10 s doubling to 60 s at most.
    const double rests[] = {0, 10, 0, 20, 0, 40, 0, 60, 0, 60};
    // wrong counts from 0, so the odd indexes are the second of each pair: index 1 rests 10 s,
    // index 3 rests 20 s.
    for (std::size_t wrong = 0; wrong < std::size(rests); ++wrong) {
        SCOPED_TRACE("wrong order " + std::to_string(wrong + 1));
        const std::uint64_t drawsBefore = Random::DrawCount();
        TapWrongOrder();
        if (rests[wrong] == 0) {
            EXPECT_FALSE(GateResting());
            // Three draws, one for each number of the new challenge.
            EXPECT_EQ(Random::DrawCount(), drawsBefore + 3) << "new numbers at once";
            continue;
        }
        ASSERT_TRUE(GateResting());
        EXPECT_FALSE(Active(NumberButton(0))) << "the numbers are hidden while the gate rests";
        EXPECT_EQ(Random::DrawCount(), drawsBefore) << "no new numbers before the rest is over";
        EXPECT_EQ(DotsLit(), 24);
        // Half the rest in frames: 10 s gives 300, after which about half of the 24 dots should be
        // lit.
        Engine::RunFrames(static_cast<int>(rests[wrong] * 60 / 2));
        EXPECT_NEAR(DotsLit(), 12, 1) << "the ring empties as the rest runs down";
        // Three presses at two frames each use up 6 frames of the rest, which the sum below adds
        // back.
        for (int i = 0; i < KidLockPopup::numberCount; ++i) PressWhereNumberIs(i);
        EXPECT_EQ(KidLockPopup::wrongOrders, static_cast<int>(wrong + 1)) << "taps during a rest do nothing";
        // For a 10 s rest: 5 s for the half, 0.1 s for the presses and about 4.9 s measured by
        // RestRunsOut. The tolerance of 1.5 frames covers rounding to whole frames.
        const double rested = RestRunsOut() + rests[wrong] / 2 + 6.0 / 60;  // the half, the presses
        EXPECT_NEAR(rested, rests[wrong], 1.5 / 60);
        EXPECT_TRUE(Active(NumberButton(0)));
        EXPECT_EQ(Random::DrawCount(), drawsBefore + 3) << "new numbers once the rest is over";
        EXPECT_EQ(KidLockPopup::pressCount, 0);
    }
    TapRightOrder();
    EXPECT_EQ(outcomes, std::vector<bool>{true});

    // A pass ends the row: the next pair rests 10 s again.
    Open();
    TapWrongOrder();
    TapWrongOrder();
    // Had the row gone on, this rest would have been 60 s instead of 10 s.
    EXPECT_NEAR(RestRunsOut(), 10, 1.5 / 60);
    // So does a minute without wrong orders after the rest; a wrong order just before it keeps the row.
    Engine::RunFrames(60 * 60 + 2);
    TapWrongOrder();
    EXPECT_EQ(KidLockPopup::wrongOrders, 1) << "a minute after the rest the row is forgotten";
    // 3540 frames are 59 s, just short of the minute, so the next wrong order counts as the second
    // of the pair.
    Engine::RunFrames(59 * 60);
    TapWrongOrder();
    EXPECT_TRUE(GateResting()) << "59 s later the row goes on";
}

TEST_F(KidLockTest, ARestOutlastsClosingAndOpeningTheGateAndTheCloseButtonStillWorks) {
    Random::Seed(11);
    Open();
    TapWrongOrder();
    TapWrongOrder();
    ASSERT_TRUE(GateResting());
    // Spends 4 s of the 10 s rest before the gate is closed.
    Engine::RunFrames(4 * 60);
    Click(closeButton);
    Engine::RunFrame();
    EXPECT_EQ(outcomes, std::vector<bool>{false}) << "a resting gate can still be closed";
    EXPECT_EQ(Loaded(KidLockPopup::SceneName), 0);

    // Open cannot be used here: it waits for the button grid, while a resting gate shows its ring
    // and hides the numbers.
    KidLockPopup::ShowKidsLockPopup([this](bool passed) { outcomes.push_back(passed); });
    ASSERT_TRUE(Engine::RunUntil(GateResting, frameLimit)) << "opened again, the gate goes on resting";
    EXPECT_FALSE(Active(NumberButton(0)));
    // The rest keeps its end time across closing and opening. The wider tolerance leaves room for
    // the frames spent on closing, loading and waiting.
    EXPECT_NEAR(RestRunsOut(), 10 - 4, 0.2);
    EXPECT_TRUE(Active(NumberButton(0)));
    TapWrongOrder();
    EXPECT_FALSE(GateResting()) << "the third wrong order starts the next pair";
    TapWrongOrder();
    // The fourth wrong order rests 20 s, which shows that the count of the first two survived the
    // closing as well.
    EXPECT_NEAR(RestRunsOut(), 20, 1.5 / 60);
}

TEST_F(KidLockTest, TheQuestionAfterTheGateHasItsButtonsOnSidesDrawnAtRandom) {
    // The application manager's question: one confirming button; the other only closes.
    int confirmed = 0;
    YesNoPopupAttacher::showMessageToOpenUrl = [&](const std::string& message, SchemeMsgType) {
        // The null second action still asks for the row with two buttons.
        MessageBoxPopup::ShowMessageBox(message, [&] { ++confirmed; }, nullptr);
    };
    SceneObject& canvas = Canvas2D("Canvas");
    ButtonBelow(canvas, "Parents").AddComponent<ShowKidsLock>();
    Engine::RunFrame();
    const std::string row = "MessagePopup/Panel/TwoButtonGroup";
    // Compares left edges. A distance greater than one button's width also proves that the buttons
    // do not overlap after changing sides.
    const auto yesIsRight = [&] {
        const Rect yes = RectTransform::RectOf(*AutomationServer::FindByPath(row + "/YesButton"));
        const Rect no = RectTransform::RectOf(*AutomationServer::FindByPath(row + "/NoButton"));
        EXPECT_GT(std::abs(yes.x - no.x), yes.width) << "the buttons keep apart";
        return yes.x > no.x;
    };
    for (const int side : {1, 0}) {
        SCOPED_TRACE(side);
        // The queue holds 41, 6, 17 for the gate and then the side for the question, so the order
        // matters: 1 puts Yes on the right, 0 on the left.
        std::vector<int> draws = PositionsOf({{42, 7, 19}});
        draws.push_back(side);
        Random::QueueDraws(draws);
        Click("Canvas/Parents");
        ASSERT_TRUE(WaitActive(grid));
        for (int n : {7, 19, 42}) Tap(n);
        ASSERT_TRUE(WaitActive(row + "/YesButton"));
        EXPECT_EQ(yesIsRight(), side == 1);
        Click(row + "/YesButton");
        Engine::RunFrame();
        EXPECT_EQ(Loaded(MessageBoxPopup::SceneName), 0);
    }
    // Yes confirmed both times, so its action moves with the button and does not stay with the
    // side.
    EXPECT_EQ(confirmed, 2);

    // Any other question keeps its usual sides.
    const std::uint64_t before = Random::DrawCount();
    MessageBoxPopup::ShowMessageBox("Retry?", nullptr, nullptr);
    ASSERT_TRUE(WaitActive(row + "/YesButton"));
    EXPECT_FALSE(yesIsRight());
    // An unchanged draw count shows that the sides were not drawn at all, rather than drawn and
    // found on the left by chance.
    EXPECT_EQ(Random::DrawCount(), before);
}
