/*
 * Drives the Wi-Fi box, the loading popup, the managed ok and yes/no popups, the back-key
 * bindings, the exit popups and the yes/no attacher. Some tests load popup scenes and others build
 * a small canvas; they run frames so that components start, then click by path or send the back
 * key, and read counters that the callbacks raise through captured references. Bindings share
 * backButtonStack, where the one enabled last answers the key, so the order of creation and
 * activation decides each result.
 */
#include "PopupFixture.h"

#include "common/CommonExtension.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Canvas.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/RectTransform.h"
#include "engine/widgets/Text.h"
#include "ui/ExitPopup.h"
#include "ui/OkPopup.h"
#include "ui/PopupManager.h"
#include "ui/YesNoPopup.h"
#include "ui/YesNoPopupAttacher.h"

namespace {
SceneObject& Canvas2D(const std::string& name) {
    SceneObject& root = SceneObject::Create(name);
    root.AddComponent<Canvas>();
    root.AddComponent<RectTransform>().Stretch();
    return root;
}

// Background is created second, so the manager starts at sibling index 0 and has to be at 1 once
// it has moved itself last.
PopupManager& MakeManager() {
    SceneObject& canvas = Canvas2D("Canvas");
    SceneObject& object = SceneObject::Create("PopupManager", &canvas);
    object.AddComponent<RectTransform>().Stretch();
    SceneObject::Create("Background", &canvas).AddComponent<RectTransform>().Stretch();  // added after: moved under
    auto& manager = object.AddComponent<PopupManager>();
    manager.okPopupTemplate = [](SceneObject* parent) -> SceneObject& { return BuildOkPopup(parent); };
    manager.yesNoPopupTemplate = [](SceneObject* parent) -> SceneObject& { return BuildYesNoPopup(parent); };
    // Called by hand once both templates are set, so a test can check the sibling order before it
    // runs any frame.
    manager.OnCreate();
    return manager;
}

// Gives Action::Of an instance and a method to bind, so separate calls can build actions that
// count as the same one.
struct Counter {
    int count = 0;
    void Hit() { ++count; }
};
}  // namespace

TEST_F(PopupTest, WifiBoxSpeaksTheCurrentLanguageAndHidesBeforeItsAction) {
    struct Case {
        int language;
        const char* needle;
    } cases[] = {{LocalizedTextManager::English, "Wi-Fi in Settings"},
                 {LocalizedTextManager::French, "réglages"},
                 {LocalizedTextManager::Spanish, "Ajustes"},
                 {LocalizedTextManager::Korean, "설정에서"},
                 {LocalizedTextManager::ChineseSimplified, "设置"}};
    for (const Case& c : cases) {
        // Each language starts from a fresh engine. This has to come before SetLanguage, because
        // SetUp puts the language back to English.
        SetUp();
        LocalizedTextManager::SetLanguage(c.language);
        int option = 0, close = 0;
        bool hidden = false;
        // Visibility is sampled inside the action: a check after the click would find the box gone
        // whether it hid before or after calling back.
        WifiMessageBoxPopup::Show([&] { ++option; hidden = !Active("WifiMessagePopup"); }, [&] { ++close; });
        ASSERT_TRUE(WaitActive("WifiMessagePopup/Panel"));
        const std::string shown = AutomationServer::FindByPath("WifiMessagePopup/Panel/MessageText")->GetComponent<Text>()->text;
        EXPECT_NE(shown.find(c.needle), std::string::npos) << shown;
        Click("WifiMessagePopup/Panel/ButtonGroup/OptionButton");
        EXPECT_EQ(option, 1);
        EXPECT_EQ(close, 0);
        EXPECT_TRUE(hidden);
    }
    WifiMessageBoxPopup::Show(nullptr, nullptr);
    ASSERT_TRUE(WaitActive("WifiMessagePopup/Panel"));
    Click("WifiMessagePopup/Panel/ButtonGroup/CloseButton");  // no actions: just closes
    Engine::RunFrame();
    EXPECT_EQ(Loaded(WifiMessageBoxPopup::SceneName), 0);
}

TEST_F(PopupTest, ClosingOneOfTwoWifiBoxesClosesEveryCopy) {
    // Both boxes raise the same counter, so a final 1 shows that one press ran one close action,
    // not one for each copy.
    int close = 0;
    WifiMessageBoxPopup::Show(nullptr, [&] { ++close; });
    WifiMessageBoxPopup::Show(nullptr, [&] { ++close; });
    ASSERT_TRUE(WaitActive("WifiMessagePopup/Panel"));
    ASSERT_EQ(Loaded(WifiMessageBoxPopup::SceneName), 2);
    // Both copies sit at the same path; the one loaded last is on top and takes the press.
    const Rect closeRect = RectTransform::RectOf(*AutomationServer::FindByPath("WifiMessagePopup/Panel/ButtonGroup/CloseButton"));
    // Presses the centre of the button by position, so whichever copy is on top receives it. Down
    // and up are both sent before the next frame runs.
    Input::PointerDown(closeRect.x + closeRect.width / 2, closeRect.y + closeRect.height / 2);
    Input::PointerUp(closeRect.x + closeRect.width / 2, closeRect.y + closeRect.height / 2);
    Engine::RunFrames(2);
    EXPECT_EQ(close, 1);
    EXPECT_EQ(Loaded(WifiMessageBoxPopup::SceneName), 0) << "the copies are one box: all of them go";
    // A binding left behind by either copy would stay on the shared stack and could take a later
    // back key.
    EXPECT_TRUE(BackButtonKeyBinding::backButtonStack.empty());
}

TEST_F(PopupTest, LoadingPopupRunsItsActionWhenItStartsAndGoesWithTheNextSingleLoad) {
    int loaded = 0;
    LoadingPopup::Show([&] { ++loaded; });
    ASSERT_TRUE(WaitActive("LoadingPopup/Panel"));
    // The extra frames would expose an action that runs on every frame instead of once at the
    // start.
    Engine::RunFrames(3);
    EXPECT_EQ(loaded, 1);
    SceneManager::LoadScene("Base", LoadSceneMode::Single);
    Engine::RunFrames(2);
    EXPECT_EQ(Loaded(LoadingPopup::SceneName), 0);
    // The second popup has no action and is closed by Hide, without another scene load.
    LoadingPopup::Show(nullptr);
    ASSERT_TRUE(WaitActive("LoadingPopup/Panel"));
    LoadingPopup::Hide();
    Engine::RunFrames(2);
    EXPECT_EQ(Loaded(LoadingPopup::SceneName), 0);
}

TEST_F(PopupTest, PopupManagerRegistersAnActionOnceHoweverOftenItOpens) {
    PopupManager& manager = MakeManager();
    EXPECT_EQ(manager.Object().GetSiblingIndex(), 1u) << "moved last, to draw above its siblings";
    Engine::RunFrame();
    EXPECT_FALSE(manager.okPopupObj->IsActiveSelf());

    int ok = 0;
    // Both openings receive this same action. If each one registered it, the single click below
    // would leave ok at 2.
    const Action onOk = [&] { ++ok; };
    manager.OpenWithOkButton("Too many favourites", onOk);
    manager.OpenWithOkButton("Too many favourites", onOk);
    Engine::RunFrame();
    EXPECT_EQ(manager.okPopupObj->Find("Panel/Text")->GetComponent<Text>()->text, "Too many favourites");
    Click("Canvas/PopupManager/OkPopup/Panel/ButtonGroup/OkButton");
    EXPECT_EQ(ok, 1);
    EXPECT_FALSE(manager.okPopupObj->IsActiveSelf()) << "its own button closes it";

    // The same (instance, method) made twice is the same action too.
    Counter yes, no;
    // Three openings with equal actions, then one click on Yes: registering each time would give
    // yes.count 3. The fourth opening below is answered with No, so both counters end at 1.
    for (int i = 0; i < 3; ++i) manager.OpenWithYesNoButtons("Sure?", Action::Of(&yes, &Counter::Hit), Action::Of(&no, &Counter::Hit));
    Engine::RunFrame();
    Click("Canvas/PopupManager/YesNoPopup/Panel/ButtonGroup/YesButton");
    manager.OpenWithYesNoButtons("Sure?", Action::Of(&yes, &Counter::Hit), Action::Of(&no, &Counter::Hit));
    Engine::RunFrame();
    Click("Canvas/PopupManager/YesNoPopup/Panel/ButtonGroup/NoButton");
    EXPECT_EQ(yes.count, 1);
    EXPECT_EQ(no.count, 1);

    // No frame runs between these two openings and the checks, so the first popup has to be closed
    // within the second call itself.
    manager.OpenWithOkButton("Again", nullptr);
    manager.OpenWithYesNoButtons("Switch", nullptr, nullptr);
    EXPECT_FALSE(manager.okPopupObj->IsActiveSelf()) << "opening one closes the other";
    EXPECT_TRUE(manager.yesNoPopupObj->IsActiveSelf());
}

TEST_F(PopupTest, BackKeyClosesAManagedPopupWithoutItsCallbacks) {
    PopupManager& manager = MakeManager();
    Engine::RunFrame();
    // One counter serves the ok, yes and no callbacks, so a single zero at the end covers all
    // three.
    int called = 0;
    manager.OpenWithOkButton("Hello", [&] { ++called; });
    Engine::RunFrame();
    BackKey();
    EXPECT_FALSE(manager.okPopupObj->IsActiveSelf());
    manager.OpenWithYesNoButtons("Hello?", [&] { ++called; }, [&] { ++called; });
    Engine::RunFrame();
    BackKey();
    EXPECT_FALSE(manager.yesNoPopupObj->IsActiveSelf());
    EXPECT_EQ(called, 0);
}

TEST_F(PopupTest, BackKeyPressesOnlyTheButtonBoundLast) {
    SceneObject& canvas = Canvas2D("Canvas");
    int first = 0, second = 0;
    SceneObject& a = SceneObject::Create("A", &canvas);
    a.AddComponent<Button>().onClick.Add([&] { ++first; });
    a.AddComponent<BackButtonKeyBinding>();
    SceneObject& b = SceneObject::Create("B", &canvas);
    // Pressing B hides it, which exposes A in the same frame: A must still wait for the next key.
    b.AddComponent<Button>().onClick.Add([&] {
        ++second;
        AutomationServer::FindByPath("Canvas/B")->SetActive(false);
    });
    b.AddComponent<BackButtonKeyBinding>();
    // The bindings need this frame to start. A was created first and B last, so B is on top of the
    // stack.
    Engine::RunFrame();
    ASSERT_EQ(BackButtonKeyBinding::backButtonStack.size(), 2u);

    // BackKey runs two frames, one for the press and one for the release. If the key fell through
    // to A in either of them, first would already be 1 here.
    BackKey();
    EXPECT_EQ(second, 1);
    EXPECT_EQ(first, 0);
    BackKey();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

TEST_F(PopupTest, DisablingABindingBelowTheTopLeavesTheTopAnswering) {
    SceneObject& canvas = Canvas2D("Canvas");
    int first = 0, second = 0;
    SceneObject& a = SceneObject::Create("A", &canvas);
    a.AddComponent<Button>().onClick.Add([&] { ++first; });
    a.AddComponent<BackButtonKeyBinding>();
    SceneObject& b = SceneObject::Create("B", &canvas);
    b.AddComponent<Button>().onClick.Add([&] { ++second; });
    b.AddComponent<BackButtonKeyBinding>();
    Engine::RunFrame();

    // The stack goes from A, B to B alone here, then to B, A when A is enabled again, and back to
    // B when A is destroyed. The three keys therefore go to B, A and B, which leaves first at 1
    // and second at 2.
    a.SetActive(false);  // below the top: B still answers
    BackKey();
    EXPECT_EQ(second, 1);
    a.SetActive(true);  // enabled again: now on top
    BackKey();
    EXPECT_EQ(first, 1);
    SceneObject::Destroy(&a);  // destroyed on top: B answers again
    Engine::RunFrame();
    BackKey();
    EXPECT_EQ(second, 2);
    EXPECT_EQ(BackButtonKeyBinding::backButtonStack.size(), 1u);
}

TEST_F(PopupTest, OneBackKeyPressDoesOneThing) {
    // A managed popup open over a scene whose back button is bound: the press closes the popup
    // only; the next press goes to the bound button.
    PopupManager& manager = MakeManager();
    int back = 0;
    // A sibling of the manager, bound before any popup opens, so it stands for the button of the
    // scene underneath.
    SceneObject& scene = SceneObject::Create("SceneBack", manager.Object().Parent());
    scene.AddComponent<Button>().onClick.Add([&] { ++back; });
    scene.AddComponent<BackButtonKeyBinding>();
    Engine::RunFrame();
    manager.OpenWithOkButton("Hello", nullptr);
    Engine::RunFrame();
    BackKey();
    EXPECT_FALSE(manager.okPopupObj->IsActiveSelf());
    EXPECT_EQ(back, 0) << "the press that closed the popup pressed the bound button too";
    BackKey();
    EXPECT_EQ(back, 1);

    // Down and up within one frame: still one thing.
    manager.OpenWithOkButton("Hello", nullptr);
    Engine::RunFrame();
    // Input is called directly because the BackKey helper runs a frame between press and release.
    Input::PressKey(KeyCode::Escape);
    Input::ReleaseKey(KeyCode::Escape);
    Engine::RunFrame();
    EXPECT_FALSE(manager.okPopupObj->IsActiveSelf());
    EXPECT_EQ(back, 1);

    // An exit popup takes the press the same way.
    SceneObject& exit = SceneObject::Create("Exit", manager.Object().Parent());
    exit.AddComponent<ExitPopup>();
    // An exit popup hides itself when it starts, so it can be shown only after this frame;
    // activating it earlier would be undone.
    Engine::RunFrame();
    exit.SetActive(true);
    Engine::RunFrame();
    BackKey();
    EXPECT_FALSE(exit.IsActiveSelf());
    EXPECT_EQ(back, 1);
}

TEST_F(PopupTest, ExitPopupStartsHiddenAndTheBackKeyClosesExitPopups) {
    SceneObject& canvas = Canvas2D("Canvas");
    SceneObject& exit = SceneObject::Create("Exit", &canvas);
    exit.AddComponent<ExitPopup>();
    SceneObject& close = SceneObject::Create("Close", &canvas);
    close.AddComponent<ClosePopup>();
    Engine::RunFrame();
    EXPECT_FALSE(exit.IsActiveSelf());
    exit.SetActive(true);
    Engine::RunFrame();
    // One press has to leave both the exit popup and the close popup inactive.
    BackKey();
    EXPECT_FALSE(exit.IsActiveSelf());
    EXPECT_FALSE(close.IsActiveSelf());
}

TEST_F(PopupTest, AttacherAsksTheLocalizedQuestionOfItsKind) {
    // Only the upper-case key has a translation and any other key comes back unchanged. The
    // attacher is given "open_profile", so the expected question appears only if it upper-cases
    // its text before the lookup.
    CommonExtension::SetTextLookup([](const std::string& key) { return key == "OPEN_PROFILE" ? "Go to profiles?" : key; });
    SceneObject& canvas = Canvas2D("Canvas");
    SceneObject& object = SceneObject::Create("Profile", &canvas);
    // The rect and the image give the click an area and a graphic to land on.
    object.AddComponent<RectTransform>().Place({0, 0}, {0, 0}, {200, 100});
    object.AddComponent<Image>();
    object.AddComponent<Button>();
    auto& attacher = object.AddComponent<YesNoPopupAttacher>();
    attacher.text = "open_profile";
    attacher.schemeMsgType = SchemeMsgType::Profile;
    Engine::RunFrame();

    std::string asked;
    SchemeMsgType kind = SchemeMsgType::None;
    // The handler refers to locals of this test, so it must be replaced before they go out of
    // scope.
    YesNoPopupAttacher::showMessageToOpenUrl = [&](const std::string& message, SchemeMsgType type) {
        asked = message;
        kind = type;
    };
    Click("Canvas/Profile");
    EXPECT_EQ(asked, "Go to profiles?");
    EXPECT_EQ(kind, SchemeMsgType::Profile);

    YesNoPopupAttacher::showMessageToOpenUrl = nullptr;  // until the start-up fills it in: the question
    Click("Canvas/Profile");
    // With no handler set, the click opens the message box scene with its two-button group, and
    // the same localized question is found in the box's static message.
    ASSERT_TRUE(WaitActive("MessagePopup/Panel/TwoButtonGroup"));
    EXPECT_EQ(MessageBoxPopup::message, "Go to profiles?");
    // The lookup is shared by the whole process, so it is removed before other tests run.
    CommonExtension::SetTextLookup(nullptr);
}
