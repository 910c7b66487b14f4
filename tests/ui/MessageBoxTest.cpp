/*
 * Drives the message box in a running scene: which row of buttons shows, what its buttons and the
 * back key do, which of several requests wins, how the panel fits its text, and when stored songs
 * are offered. A request loads its own copy of the scene and shows it some frames later, so the
 * tests ask, wait for a path to become active, press, and then count the copies still loaded.
 * Passing a second action, even a null one, selects the row with two buttons; leaving it out
 * selects the row with one. The screenshot test also opens the other popups.
 */
#include "PopupFixture.h"

#include "common/OfflineMode.h"
#include "common/TextLanguage.h"
#include "engine/core/Scene.h"
#include "engine/widgets/RectTransform.h"
#include "engine/widgets/Text.h"

#include <filesystem>
#include <memory>

namespace {
const std::string oneRow = "MessagePopup/Panel/OneButtonGroup";
const std::string twoRow = "MessagePopup/Panel/TwoButtonGroup";

float PanelHeight() { return RectTransform::RectOf(*AutomationServer::FindByPath("MessagePopup/Panel")).height; }

// Presses where the button is: with copies of the box one over another, the top one takes it.
void PressOnScreen(const std::string& path) {
    // It does not matter which copy the path finds, since the copies lie in the same place and the
    // press goes to a point on the screen.
    const Rect rect = RectTransform::RectOf(*AutomationServer::FindByPath(path));
    Input::PointerDown(rect.x + rect.width / 2, rect.y + rect.height / 2);
    Input::PointerUp(rect.x + rect.width / 2, rect.y + rect.height / 2);
    // Gives the box time to act on the press and to unload its scene.
    Engine::RunFrames(2);
}

// The label of the box on top (copies load in order; the last is drawn last).
std::string TopText() {
    std::string text;
    // Each match overwrites the one before, so the text of the copy loaded last remains; with no
    // box loaded the result is empty.
    for (Scene* scene : SceneManager::AllScenes())
        if (scene->IsLoaded() && scene->Name() == MessageBoxPopup::SceneName)
            text = scene->Roots().back()->Find("Panel/MessageText")->GetComponent<Text>()->text;
    return text;
}
}  // namespace

TEST_F(PopupTest, OneButtonBoxConfirmsAfterHidingItself) {
    int yes = 0;
    bool hiddenBeforeCallback = false;
    MessageBoxPopup::ShowMessageBox("Something went wrong", [&] {
        ++yes;
        // Looks at the box from inside the callback, the only moment that shows whether hiding
        // comes before the action.
        hiddenBeforeCallback = !Active("MessagePopup");
    });
    ASSERT_TRUE(WaitActive(oneRow));
    EXPECT_FALSE(Active(twoRow));
    auto* label = AutomationServer::FindByPath("MessagePopup/Panel/MessageText")->GetComponent<Text>();
    EXPECT_EQ(label->text, "Something went wrong");
    EXPECT_EQ(label->alignment, TextAnchor::MiddleLeft);

    Click(oneRow + "/YesButton");
    EXPECT_EQ(yes, 1);
    EXPECT_TRUE(hiddenBeforeCallback);
    Engine::RunFrame();
    EXPECT_EQ(Loaded(MessageBoxPopup::SceneName), 0);
}

TEST_F(PopupTest, TwoButtonBoxWithoutASecondActionJustCloses) {
    int yes = 0;
    // The explicit null is what brings up the second button, which then has nothing to run and
    // just closes the box.
    MessageBoxPopup::ShowMessageBox("Download now?", [&] { ++yes; }, nullptr);
    ASSERT_TRUE(WaitActive(twoRow));
    EXPECT_FALSE(Active(oneRow));
    Click(twoRow + "/NoButton");
    Engine::RunFrame();
    EXPECT_EQ(yes, 0);
    EXPECT_EQ(Loaded(MessageBoxPopup::SceneName), 0);
}

TEST_F(PopupTest, ACallbackMayShowTheNextBoxAtOnce) {
    int second = 0;
    MessageBoxPopup::ShowMessageBox("First", [&] { MessageBoxPopup::ShowMessageBox("Second", [&] { ++second; }); });
    ASSERT_TRUE(WaitActive(oneRow));
    Click(oneRow + "/YesButton");
    // Waits for the second box, which was asked for while the first was still handling its press.
    ASSERT_TRUE(WaitActive(oneRow));
    EXPECT_EQ(AutomationServer::FindByPath("MessagePopup/Panel/MessageText")->GetComponent<Text>()->text, "Second");
    Click(oneRow + "/YesButton");
    EXPECT_EQ(second, 1);
}

// A callback that shows the next box replaces the stored callbacks while it still runs; what it
// captured must stay alive until it returns.
TEST_F(PopupTest, ACallbackShowingTheNextBoxKeepsItsOwnStateUntilItReturns) {
    // Reports the moment when the last copy of the callback's captured state is released.
    struct Guard {
        bool* destroyed = nullptr;
        ~Guard() { *destroyed = true; }
    };
    // Yes and No have separate stored callbacks, so both are put through the same check.
    for (const bool yesButton : {true, false}) {
        SetUp();
        bool destroyed = false;
        // Starts as true so that the test also fails if the callback never runs.
        bool destroyedDuringCall = true;
        auto guard = std::make_shared<Guard>();
        guard->destroyed = &destroyed;
        Action next = [guard, &destroyed, &destroyedDuringCall] {
            MessageBoxPopup::ShowMessageBox("Next", nullptr);
            // Read after the new request has replaced the stored callbacks: if that had freed the
            // running one, the flag would already be set.
            destroyedDuringCall = destroyed;
        };
        // Drops the test's own reference, so that from here on only the callback keeps the Guard
        // alive.
        guard.reset();
        if (yesButton)
            MessageBoxPopup::ShowMessageBox("First", std::move(next));
        else
            MessageBoxPopup::ShowMessageBox("First", nullptr, std::move(next));
        // Empties the local variable whatever the move left in it; a leftover copy would keep the
        // Guard alive and spoil the last check.
        next = nullptr;
        ASSERT_TRUE(WaitActive(yesButton ? oneRow : twoRow));
        Click(yesButton ? oneRow + "/YesButton" : twoRow + "/NoButton");
        EXPECT_FALSE(destroyedDuringCall) << (yesButton ? "yes" : "no") << " button";
        EXPECT_TRUE(destroyed) << "released once it has run and been replaced";
    }
}

TEST_F(PopupTest, TheLastRequestBeforeTheBoxShowsWins) {
    int first = 0, last = 0;
    MessageBoxPopup::ShowMessageBox("First", [&] { ++first; });
    // Differs from the first request in its row as well as its text, so waiting for the two-button
    // row shows that the whole request was replaced.
    MessageBoxPopup::ShowMessageBox("Last", [&] { ++last; }, nullptr);
    ASSERT_TRUE(WaitActive(twoRow));
    EXPECT_EQ(Loaded(MessageBoxPopup::SceneName), 2) << "each request loads its own copy";
    for (Scene* scene : SceneManager::AllScenes()) {
        if (scene->Name() != MessageBoxPopup::SceneName) continue;
        // The lower copy must show the last request too, although it was loaded for the first one.
        EXPECT_EQ(scene->Roots().back()->Find("Panel/MessageText")->GetComponent<Text>()->text, "Last");
    }
    // Both copies sit at the same path; the one loaded last is on top and takes the press.
    const Rect yesRect = RectTransform::RectOf(*AutomationServer::FindByPath(twoRow + "/YesButton"));
    Input::PointerDown(yesRect.x + yesRect.width / 2, yesRect.y + yesRect.height / 2);
    Input::PointerUp(yesRect.x + yesRect.width / 2, yesRect.y + yesRect.height / 2);
    Engine::RunFrames(2);
    // The replaced action must not run, not even when its copy of the box is removed.
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 1);
    EXPECT_EQ(Loaded(MessageBoxPopup::SceneName), 0) << "the copies are one box: all of them go";
}

// A box that leads somewhere (a restart) is not replaced by a later one that leads nowhere, whether
// the later one comes before the first is shown or while it is; one confirmation runs the action
// once. A box that leads nowhere still gives way to one that leads somewhere, and once the first is
// answered the next box shows as usual.
TEST_F(PopupTest, ABoxThatLeadsNowhereNeverReplacesOneThatCarriesAnAction) {
    struct Case {
        const char* name;
        bool firstCarriesAction;
        bool laterWhileShown;  // false: in the same frame, before the first box is shown
        const char* shown;
    } cases[] = {
        {"asked before the box shows", true, false, "Restart"},
        {"asked while the box is shown", true, true, "Restart"},
        {"a box without action gives way", false, false, "Later"},
        {"a box without action gives way while shown", false, true, "Later"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        int restarts = 0;
        // Exactly one of the two requests carries the counting action, so restarts must end at 1
        // in every case, whichever box wins.
        MessageBoxPopup::ShowMessageBox("Restart", c.firstCarriesAction ? Action([&] { ++restarts; }) : Action());
        // Without this wait both requests fall into the same frame, before either box can show.
        if (c.laterWhileShown) {
            ASSERT_TRUE(WaitActive(oneRow));
        }
        MessageBoxPopup::ShowMessageBox("Later", c.firstCarriesAction ? Action() : Action([&] { ++restarts; }));
        // Lets the later request load its copy before the top text is read.
        Engine::RunFrames(2);
        ASSERT_TRUE(WaitActive(oneRow));
        EXPECT_EQ(TopText(), c.shown);
        PressOnScreen(oneRow + "/YesButton");
        EXPECT_EQ(restarts, 1);
        EXPECT_EQ(Loaded(MessageBoxPopup::SceneName), 0);
    }
    // Answered: the next box is shown, even one that leads nowhere.
    MessageBoxPopup::ShowMessageBox("Closes only", nullptr);
    // The protection ends with the answer; if it outlasted the box, this request without an action
    // would be turned away.
    ASSERT_TRUE(WaitActive(oneRow));
    EXPECT_EQ(AutomationServer::FindByPath("MessagePopup/Panel/MessageText")->GetComponent<Text>()->text, "Closes only");
}

TEST_F(PopupTest, PanelGrowsByWholeLinesOfTextLengthBytes) {
    struct Case {
        std::size_t bytes;
        // Lines are bytes divided by 30, rounded down: 29 gives 0, 61 gives 2 and 95 gives 3.
        int lines;
    } cases[] = {{0, 0}, {29, 0}, {30, 1}, {61, 2}, {95, 3}};
    float base = 0;
    for (const Case& c : cases) {
        SetUp();
        MessageBoxPopup::ShowMessageBox(std::string(c.bytes, 'a'), nullptr);
        ASSERT_TRUE(WaitActive(oneRow));
        // The case of 0 bytes must stay first, because the later ones measure their growth from
        // its height.
        if (c.bytes == 0) base = PanelHeight();
        // Each whole line adds 36 to the height, so 95 bytes make the panel 108 taller than an
        // empty one.
        EXPECT_FLOAT_EQ(PanelHeight(), base + static_cast<float>(c.lines) * 36) << c.bytes << " bytes";
    }
    // Bytes, not characters: 21 three-byte characters are 63 bytes.
    SetUp();
    // 63 bytes make two lines, while a count of 21 characters would make none, so the two ways of
    // counting give different heights.
    std::string korean;
    for (int i = 0; i < 21; ++i) korean += "\xEC\x95\x88";  // 안
    MessageBoxPopup::ShowMessageBox(korean, nullptr);
    ASSERT_TRUE(WaitActive(oneRow));
    EXPECT_FLOAT_EQ(PanelHeight(), base + 2 * 36);
}

TEST_F(PopupTest, AnyLengthOfTextStaysInsideThePanelOnTheScreen) {
    // By the rule of 30 bytes a line, 6000 bytes would ask for 200 lines or 7200 units of extra
    // height, ten times the height of the screen.
    std::string text;
    while (text.size() < 6000) text += "A very long message that keeps going and going. ";
    MessageBoxPopup::ShowMessageBox(text, nullptr);
    ASSERT_TRUE(WaitActive(oneRow));
    const Rect panel = RectTransform::RectOf(*AutomationServer::FindByPath("MessagePopup/Panel"));
    EXPECT_GE(panel.y, 0);
    EXPECT_LE(panel.y + panel.height, 720);

    // The frame has to be drawn first: both the font size actually used and the pixels read below
    // come from it.
    Display::DrawFrame();
    auto* label = AutomationServer::FindByPath("MessagePopup/Panel/MessageText")->GetComponent<Text>();
    EXPECT_LT(label->DrawnFontSize(), label->fontSize) << "the text shrinks to fit";
    // The ink is the only dark colour on screen: every dark pixel lies inside the panel.
    int outside = 0, inside = 0;
    for (int y = 0; y < 720; ++y)
        for (int x = 0; x < 1280; ++x) {
            const RenderColor c = renderer->PixelAt(x, y);
            // A pixel counts as ink only when all three channels are below 90.
            if (c.r >= 90 || c.g >= 90 || c.b >= 90) continue;
            (panel.Contains({static_cast<float>(x), static_cast<float>(y)}) ? inside : outside)++;
        }
    // Guards the check after it: if no text were drawn at all, there would be no ink outside the
    // panel either.
    EXPECT_GT(inside, 1000);
    EXPECT_EQ(outside, 0);
}

TEST_F(PopupTest, BackKeyAnswersWithTheClosingButtonOfTheBox) {
    int yes = 0;
    MessageBoxPopup::ShowMessageBox("Leave?", [&] { ++yes; }, nullptr);
    ASSERT_TRUE(WaitActive(twoRow));
    // With two buttons the back key stands for No, so the action of Yes must not run.
    BackKey();
    Engine::RunFrame();
    EXPECT_EQ(yes, 0);
    EXPECT_EQ(Loaded(MessageBoxPopup::SceneName), 0);
    EXPECT_TRUE(BackButtonKeyBinding::backButtonStack.empty());
}

TEST_F(PopupTest, ScreenshotsOfEveryPopupScene) {
    const auto folder = std::filesystem::path(SONGS_BINARY_DIR) / "popup-screenshots";
    std::filesystem::create_directories(folder);
    struct Shot {
        std::string file;
        std::function<void()> show;
        // Path that has to be active before the picture is taken. The popups differ in their root
        // names, so each shot brings its own.
        std::string waitFor;
        int language;
    } shots[] = {
        {"MessagePopupScene-one.png", [] { MessageBoxPopup::ShowMessageBox("The song could not be downloaded.\nPlease try again.", nullptr); }, oneRow, LocalizedTextManager::English},
        {"MessagePopupScene-two.png", [] { MessageBoxPopup::ShowMessageBox("Open the parents' page?", nullptr, nullptr); }, twoRow, LocalizedTextManager::English},
        {"WifiMessagePopupScene-en.png", [] { WifiMessageBoxPopup::Show(nullptr, nullptr); }, "WifiMessagePopup/Panel", LocalizedTextManager::English},
        {"WifiMessagePopupScene-ko.png", [] { WifiMessageBoxPopup::Show(nullptr, nullptr); }, "WifiMessagePopup/Panel", LocalizedTextManager::Korean},
        {"WifiMessagePopupScene-zh.png", [] { WifiMessageBoxPopup::Show(nullptr, nullptr); }, "WifiMessagePopup/Panel", LocalizedTextManager::ChineseSimplified},
        {"LoadingPopupScene.png", [] { LoadingPopup::Show(nullptr); }, "LoadingPopup/Panel", LocalizedTextManager::English},
        {"KidsLockPopupScene-en.png", [] { KidLockPopup::ShowKidsLockPopup(nullptr); }, "KidsLockPopup/Panel", LocalizedTextManager::English},
        {"KidsLockPopupScene-ko.png", [] { KidLockPopup::ShowKidsLockPopup(nullptr); }, "KidsLockPopup/Panel", LocalizedTextManager::Korean},
    };
    for (const Shot& shot : shots) {
        SetUp();
        // Set before the popup is shown, so that its texts are made in the language of the shot.
        LocalizedTextManager::SetLanguage(shot.language);
        shot.show();
        ASSERT_TRUE(WaitActive(shot.waitFor)) << shot.file;
        const auto file = folder / shot.file;
        const Status written = PointerActions::Screenshot(file);
        ASSERT_TRUE(written.IsOk()) << written.Error();
        // A low bar that catches an empty or cut-off picture; what the picture shows is not
        // compared.
        EXPECT_GT(std::filesystem::file_size(file), 1000u);
        // The veil darkens the white scene at the corner.
        const RenderColor corner = renderer->PixelAt(5, 5);
        EXPECT_LT(corner.r, 160) << shot.file;
    }
}

// A failed start offers the stored songs only when the device has them; the offer leads there
// instead of the box's own confirmation, and an ordinary box after it does not inherit it.
TEST_F(PopupTest, ANetworkFailureOffersTheStoredSongsOnlyWhenThereAreSome) {
    struct Case {
        bool available;
        bool offered;
    };
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        SCOPED_TRACE(c.available);
        // Two counters tell the buttons apart: restarts for the box's own confirmation, begun for
        // the stored songs.
        int restarts = 0, begun = 0;
        OfflineMode::available = [&] { return c.available; };
        OfflineMode::begin = [&] { ++begun; };
        MessageBoxPopup::ShowNetworkFailure("No network", [&] { ++restarts; });
        ASSERT_TRUE(WaitActive(oneRow + "/YesButton"));
        // The check works both ways: the button must also stay hidden when the device has no
        // songs.
        EXPECT_EQ(Active(oneRow + "/SavedSongsButton"), c.offered);
        if (c.offered) {
            EXPECT_EQ(AutomationServer::FindByPath(oneRow + "/SavedSongsButton/Label")->GetComponent<Text>()->text,
                      "Play saved songs");
            Click(oneRow + "/SavedSongsButton");
            EXPECT_EQ(begun, 1);
            // Choosing the stored songs replaces the confirmation and must not trigger the restart
            // as well.
            EXPECT_EQ(restarts, 0);
        } else {
            Click(oneRow + "/YesButton");
            EXPECT_EQ(restarts, 1);
        }
        Engine::RunFrame();
        EXPECT_EQ(Loaded(MessageBoxPopup::SceneName), 0);
    }
    MessageBoxPopup::ShowMessageBox("Something else", nullptr);
    ASSERT_TRUE(WaitActive(oneRow + "/YesButton"));
    // The box before this one made the offer, so a button left over from it would show here.
    EXPECT_FALSE(Active(oneRow + "/SavedSongsButton"));
    OfflineMode::available = nullptr;
    OfflineMode::begin = nullptr;
}

TEST_F(PopupTest, TheStoredSongsButtonSpeaksTheInterfaceLanguage) {
    OfflineMode::available = [] { return true; };
    // The language is set before the box is asked for, and the label is read from the box once it
    // shows.
    LocalizedTextManager::SetLanguage(TextLanguage::Korean);
    MessageBoxPopup::ShowNetworkFailure("x", nullptr);
    ASSERT_TRUE(WaitActive(oneRow + "/SavedSongsButton"));
    EXPECT_EQ(AutomationServer::FindByPath(oneRow + "/SavedSongsButton/Label")->GetComponent<Text>()->text,
              "저장된 노래 보기");
    // The hook is shared by the whole program; left in place, it would offer stored songs in the
    // network failures of later tests.
    OfflineMode::available = nullptr;
}
