/*
 * Drives objects and components through switches, scene builds and frames, and compares the steps
 * that ran, in order, with the expected list. The recording components append "tag:step" to one
 * shared journal, and Take hands it over and empties it, so a check sees just what happened since
 * the last Take. Create, enable and disable steps can run inside the call that causes them, starts
 * and updates run in Engine::RunFrame, and destruction steps wait for the end of a frame. Where a
 * Take stands between those calls is therefore part of what is tested.
 */
#include "EngineFixture.h"

#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"

#include <functional>
#include <string>
#include <vector>

namespace {
// Shared by all recording components so that the order between objects shows too. It outlives a
// test, which is why SetUp empties it.
std::vector<std::string> journal;

// Overrides every step, so a switch has something to run for it even after its start. That makes
// it the opposite of Partner in the step counts.
class Recorder : public Component {
public:
    explicit Recorder(std::string tag) : tag(std::move(tag)) {}
    std::string tag;
    void OnCreate() override { journal.push_back(tag + ":create"); }
    void OnEnable() override { journal.push_back(tag + ":enable"); }
    void OnStart() override { journal.push_back(tag + ":start"); }
    void Update() override { journal.push_back(tag + ":update"); }
    void LateUpdate() override { journal.push_back(tag + ":late"); }
    void OnDisable() override { journal.push_back(tag + ":disable"); }
    void OnDestroy() override { journal.push_back(tag + ":destroy"); }
};

// Declares no step at all. It stands for the component a switch can pass over, and it is what
// Seeker looks for.
class Partner : public Component {};

// No step but its start: switching it is passed over.
class QuietStarter : public Component {
public:
    explicit QuietStarter(std::string tag) : tag(std::move(tag)) {}
    std::string tag;
    void OnCreate() override { journal.push_back(tag + ":create"); }
    void OnStart() override { journal.push_back(tag + ":start"); }
};

// Counts once inside StartTask and once more in each frame it is resumed, so a counter that stops
// growing shows that the task was dropped. The task keeps a reference, so the counter must outlive
// it.
Task Forever(int& counter) {
    for (;;) {
        ++counter;
        co_await NextFrame();
    }
}

// Looks for its partner when created; the partner is added after it by the builder.
class Seeker : public Component {
public:
    Partner* found = nullptr;
    // Runs once, so found stays null for good if this comes before the partner is added.
    void OnCreate() override { found = GetComponent<Partner>(); }
};

// Also called with its result unused, to throw away the steps of a test's preparation.
std::vector<std::string> Take() {
    auto taken = journal;
    journal.clear();
    return taken;
}
}  // namespace

using Steps = std::vector<std::string>;

class LifecycleTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Comes after the base set-up so that anything recorded up to here is dropped as well.
        journal.clear();
    }
};

TEST_F(LifecycleTest, StepsRunInDocumentedOrderAcrossFrames) {
    auto& object = SceneObject::Create("A");
    object.AddComponent<Recorder>("a");
    // The object is on and no build is running, so both steps run inside AddComponent. The start
    // waits for the frame.
    EXPECT_EQ(Take(), (Steps{"a:create", "a:enable"}));
    Engine::RunFrame();
    EXPECT_EQ(Take(), (Steps{"a:start", "a:update", "a:late"}));
    Engine::RunFrame();
    EXPECT_EQ(Take(), (Steps{"a:update", "a:late"}));
    object.SetActive(false);
    EXPECT_EQ(Take(), (Steps{"a:disable"}));
    Engine::RunFrame();
    EXPECT_EQ(Take(), Steps{});
    object.SetActive(true);
    // Only the enable step repeats; create and start have had their one run.
    EXPECT_EQ(Take(), (Steps{"a:enable"}));
    SceneObject::Destroy(&object);
    // Destroy marks the object at once but leaves it in place until the end of the frame, so the
    // reference may still be used here.
    EXPECT_TRUE(object.IsDestroyed());
    EXPECT_EQ(Take(), Steps{}) << "destruction steps wait for the end of the frame";
    Engine::RunFrame();
    EXPECT_EQ(Take(), (Steps{"a:disable", "a:destroy"})) << "a destroyed object gets no update";
}

TEST_F(LifecycleTest, InactiveObjectCreatesItsComponentsWhenFirstActivated) {
    auto& parent = SceneObject::Create("Parent");
    parent.SetActive(false);
    auto& child = SceneObject::Create("Child", &parent);
    // The child is on itself, but its parent is off, so nothing is created yet.
    auto& recorder = child.AddComponent<Recorder>("c");
    recorder.SetEnabled(false);
    EXPECT_EQ(Take(), Steps{});
    // Creation needs only the object to be on in the tree. Enabling also needs the component's own
    // flag, which was cleared above.
    parent.SetActive(true);
    EXPECT_EQ(Take(), (Steps{"c:create"})) << "disabled: created but not enabled";
    recorder.SetEnabled(true);
    EXPECT_EQ(Take(), (Steps{"c:enable"}));
    Engine::RunFrame();
    EXPECT_EQ(Take(), (Steps{"c:start", "c:update", "c:late"}));
}

// Switched off and on again before its first frame it starts once; switched off over a frame it
// starts in the first frame after it is on again.
TEST_F(LifecycleTest, AComponentStartsOnceInTheFirstFrameItIsOnFor) {
    auto& object = SceneObject::Create("A");
    object.AddComponent<Recorder>("a");
    object.SetActive(false);
    object.SetActive(true);
    // Drops the create step and the enable, disable, enable run before the first frame.
    Take();
    Engine::RunFrame();
    EXPECT_EQ(Take(), (Steps{"a:start", "a:update", "a:late"}));

    auto& later = SceneObject::Create("B");
    later.AddComponent<Recorder>("b");
    later.SetActive(false);
    Take();
    Engine::RunFrame();
    EXPECT_EQ(Take(), (Steps{"a:update", "a:late"}));
    later.SetActive(true);
    Engine::RunFrame();
    // The enable step ran inside SetActive, the rest in the frame. The steps go phase by phase,
    // not object by object: b's start comes before a's update, and both updates come before the
    // first late update.
    EXPECT_EQ(Take(), (Steps{"b:enable", "b:start", "a:update", "b:update", "a:late", "b:late"}));
}

// Switching passes over a component with no step but its start; its start still comes in the
// first frame it is on for, and only then.
TEST_F(LifecycleTest, AQuietComponentStartsInTheFirstFrameItIsOnFor) {
    struct Case {
        const char* story;
        // The first function runs once the component has been created, the second between the two
        // frames. The parameters let a case switch the parent, the object or the component itself.
        std::function<void(SceneObject& parent, SceneObject& object, Component& quiet)> beforeFirstFrame, beforeSecondFrame;
        Steps firstFrame, secondFrame;
    };
    const auto nothing = [](SceneObject&, SceneObject&, Component&) {};
    // After its creation a QuietStarter records nothing but its start, so each list is either
    // "q:start" or empty, and across both frames the start shows up at most once.
    const std::vector<Case> cases = {
        {"on all along", nothing, nothing, {"q:start"}, {}},
        {"off and on again before its frame", [](SceneObject&, SceneObject& object, Component&) {
             object.SetActive(false);
             object.SetActive(true);
         }, nothing, {"q:start"}, {}},
        {"off over a frame", [](SceneObject&, SceneObject& object, Component&) { object.SetActive(false); },
         [](SceneObject&, SceneObject& object, Component&) { object.SetActive(true); }, {}, {"q:start"}},
        {"its parent off over a frame", [](SceneObject& parent, SceneObject&, Component&) { parent.SetActive(false); },
         [](SceneObject& parent, SceneObject&, Component&) { parent.SetActive(true); }, {}, {"q:start"}},
        {"disabled, then enabled while off, then on",
         [](SceneObject&, SceneObject&, Component& quiet) { quiet.SetEnabled(false); },
         [](SceneObject&, SceneObject& object, Component& quiet) {
             object.SetActive(false);
             quiet.SetEnabled(true);
             object.SetActive(true);
         }, {}, {"q:start"}},
        {"off over a frame and still off", [](SceneObject&, SceneObject& object, Component&) { object.SetActive(false); },
         nothing, {}, {}},
    };
    for (const Case& c : cases) {
        auto& parent = SceneObject::Create("Parent");
        auto& object = SceneObject::Create("Object", &parent);
        auto& quiet = object.AddComponent<QuietStarter>("q");
        // Drops "q:create", which AddComponent has just recorded.
        Take();
        c.beforeFirstFrame(parent, object, quiet);
        Engine::RunFrame();
        EXPECT_EQ(Take(), c.firstFrame) << c.story;
        c.beforeSecondFrame(parent, object, quiet);
        Engine::RunFrame();
        EXPECT_EQ(Take(), c.secondFrame) << c.story;
        // Takes this case's tree away before the next one begins. The last case leaves its
        // component off and not started, so it must not linger.
        SceneObject::Destroy(&parent);
        Engine::RunFrame();
    }
}

TEST_F(LifecycleTest, NeverActivatedComponentGetsNoDestructionStep) {
    auto& object = SceneObject::Create("Hidden");
    object.SetActive(false);
    // The object is already off, so the component is never created. With no create step run, there
    // is nothing for a disable or destroy step to undo.
    object.AddComponent<Recorder>("h");
    SceneObject::Destroy(&object);
    Engine::RunFrame();
    EXPECT_EQ(Take(), Steps{});
}

TEST_F(LifecycleTest, SceneBuildDefersCreationUntilTheWholeSceneExists) {
    // Captured by reference because the builder fills it only when the frame below runs the load.
    Seeker* seeker = nullptr;
    SceneManager::Register("Built", [&](Scene&) {
        auto& object = SceneObject::Create("Holder");
        // The partner does not exist yet. If the create step ran here, as it does for AddComponent
        // outside a build, the seeker would look too early and found would stay null.
        seeker = &object.AddComponent<Seeker>();
        object.AddComponent<Partner>();
    });
    SceneManager::LoadScene("Built", LoadSceneMode::Single);
    Engine::RunFrame();
    ASSERT_NE(seeker, nullptr);
    EXPECT_NE(seeker->found, nullptr);
}

TEST_F(LifecycleTest, PrefabCopiesFindPartnersAddedLater) {
    Prefab prefab = [](SceneObject* parent) -> SceneObject& {
        auto& root = SceneObject::Create("Thumb", parent);
        root.AddComponent<Seeker>();
        root.AddComponent<Partner>();
        return root;
    };
    // Instantiate holds back the create steps until the prefab function has returned, then runs
    // them before it returns itself, so no frame is needed before the check.
    auto& copy = Instantiate(prefab);
    EXPECT_NE(copy.GetComponent<Seeker>()->found, nullptr);
}

// A copy's part that the prefab switches off gets its components created when it is first on.
TEST_F(LifecycleTest, APrefabsSwitchedOffPartIsCreatedWhenFirstOn) {
    Prefab prefab = [](SceneObject* parent) -> SceneObject& {
        auto& root = SceneObject::Create("Card", parent);
        root.AddComponent<QuietStarter>("card");
        auto& badge = SceneObject::Create("Badge", &root);
        badge.AddComponent<QuietStarter>("badge");
        badge.SetActive(false);
        return root;
    };
    auto& copy = Instantiate(prefab);
    // The badge was switched off inside the prefab, before the held-back create steps ran, so only
    // the card's part is created.
    EXPECT_EQ(Take(), (Steps{"card:create"}));
    Engine::RunFrame();
    EXPECT_EQ(Take(), (Steps{"card:start"}));
    copy.Find("Badge")->SetActive(true);
    EXPECT_EQ(Take(), (Steps{"badge:create"}));
    Engine::RunFrame();
    EXPECT_EQ(Take(), (Steps{"badge:start"}));
}

TEST_F(LifecycleTest, DestroyedComponentLeavesItsObjectAtEndOfFrame) {
    auto& object = SceneObject::Create("A");
    auto& recorder = object.AddComponent<Recorder>("a");
    Take();
    // Destroys the component alone. Lookups stop finding it at once, while its steps and its
    // removal from the object's list wait for the frame.
    SceneObject::Destroy(&recorder);
    EXPECT_EQ(object.GetComponent<Recorder>(), nullptr) << "never found again";
    Engine::RunFrame();
    EXPECT_EQ(Take(), (Steps{"a:disable", "a:destroy"}));
    EXPECT_TRUE(object.Components().empty());
}

TEST_F(LifecycleTest, WeakReferenceEmptiesAtDestroy) {
    auto& object = SceneObject::Create("A");
    WeakRef<SceneObject> ref(&object);
    EXPECT_EQ(ref.Get(), &object);
    SceneObject::Destroy(&object);
    EXPECT_EQ(ref.Get(), nullptr);
    Engine::RunFrame();
    // The object is gone by now; the check goes through the reference and does not touch the
    // object.
    EXPECT_EQ(ref.Get(), nullptr);
}

// Switching an object on or off passes over the components with no step to run (created,
// started, their class declaring no enable, disable or per-frame step, no task started) and the
// subtrees holding only those. The counts that tell where they are follow every change.
TEST_F(LifecycleTest, StepCountsFollowComponentsAndTheTree) {
    auto& root = SceneObject::Create("Root");
    auto& middle = SceneObject::Create("Middle", &root);
    auto& leaf = SceneObject::Create("Leaf", &middle);
    // The one component sits two levels below the root, so each count read from the root has
    // passed through Middle.
    auto& quiet = leaf.AddComponent<Partner>();
    EXPECT_EQ(root.StepsBelow(), 0u) << "created: its start looks for itself whether it is on";
    leaf.SetActive(false);
    Engine::RunFrame();
    EXPECT_EQ(root.StepsBelow(), 1u) << "found off at its start: the next switch on must reach it";
    leaf.SetActive(true);
    // Back to zero before any frame runs: once the object is on again, the start no longer depends
    // on a switch reaching it.
    EXPECT_EQ(root.StepsBelow(), 0u);
    Engine::RunFrame();
    EXPECT_EQ(root.StepsBelow(), 0u) << "started, and nothing left to run for it";

    auto& recorder = leaf.AddComponent<Recorder>("r");
    // The leaf holds two components, but only the recorder counts; the started Partner adds
    // nothing.
    EXPECT_EQ(leaf.OwnSteps(), 1u);
    EXPECT_EQ(middle.OwnSteps(), 0u);
    EXPECT_EQ(root.StepsBelow(), 1u);

    auto& other = SceneObject::Create("Other");
    // The counts are right as soon as SetParent returns. Both the old and the new parent must be
    // updated, or a switch would miss the moved steps or search a subtree that has none.
    middle.SetParent(&other);
    EXPECT_EQ(root.StepsBelow(), 0u) << "the subtree took its count along";
    EXPECT_EQ(other.StepsBelow(), 1u);
    middle.SetParent(nullptr);
    EXPECT_EQ(other.StepsBelow(), 0u);
    EXPECT_EQ(middle.StepsBelow(), 1u) << "a root keeps its own";
    // Puts the subtree back so that the checks below can go on reading the root.
    middle.SetParent(&root);

    int ticks = 0;
    // A running task makes even a Partner count: one for the recorder and one for the task give 2.
    quiet.StartTask(Forever(ticks));
    EXPECT_EQ(root.StepsBelow(), 2u) << "a task to stop when it is switched off";

    SceneObject::Destroy(&recorder);
    EXPECT_EQ(root.StepsBelow(), 1u) << "destroyed: out at once";
    // Takes the leaf's remaining count, the Partner with its task, out of the root at once, before
    // the object itself is removed.
    SceneObject::Destroy(&leaf);
    EXPECT_EQ(root.StepsBelow(), 0u);
    Engine::RunFrame();
    EXPECT_EQ(root.StepsBelow(), 0u);
    // The frame has taken the leaf out of its parent's list.
    EXPECT_EQ(middle.ChildCount(), 0u);
    // The count climbs from a new child through Middle, which had dropped to zero, up to the root.
    SceneObject::Create("Late", &middle).AddComponent<Recorder>("l");
    EXPECT_EQ(root.StepsBelow(), 1u);
}

TEST_F(LifecycleTest, SwitchingReachesStepsDeepUnderQuietObjects) {
    auto& card = SceneObject::Create("Card");
    auto& band = SceneObject::Create("Band", &card);
    band.AddComponent<Partner>();
    auto& badge = SceneObject::Create("Badge", &band);
    badge.AddComponent<Partner>();
    auto& mark = SceneObject::Create("Mark", &badge);
    mark.AddComponent<Partner>();
    int ticks = 0;
    // Lets the Partners start, so that none of them has a step left and the tree below the card is
    // quiet.
    Engine::RunFrame();
    // From here on the band's Partner has something to stop, so the card's switch must reach it
    // too.
    band.GetComponent<Partner>()->StartTask(Forever(ticks));
    Take();

    // Added to an object under quiet ones, moved in from elsewhere, and under an object switched
    // off itself: each is reached, in the order of the tree, and only once it follows the card.
    mark.AddComponent<Recorder>("deep");
    auto& elsewhere = SceneObject::Create("Elsewhere");
    elsewhere.AddComponent<Recorder>("moved");
    // Becomes the band's last child, after the badge. Tree order therefore puts "deep", which lies
    // under the badge, before "moved".
    elsewhere.SetParent(&band);
    badge.SetActive(false);
    Take();
    card.SetActive(false);
    // "deep" was disabled when its badge was switched off, so the card's switch must not disable
    // it a second time.
    EXPECT_EQ(Take(), (Steps{"moved:disable"}));
    const int ticksWhenOff = ticks;
    Engine::RunFrames(3);
    EXPECT_EQ(ticks, ticksWhenOff) << "the quiet component's task ended with its object";
    badge.SetActive(true);
    EXPECT_EQ(Take(), Steps{}) << "still under a switched-off card";
    card.SetActive(true);
    // Both objects are on again up to the root, so each gets one enable step, in tree order.
    EXPECT_EQ(Take(), (Steps{"deep:enable", "moved:enable"}));
    Engine::RunFrame();
    // Neither recorder has been on during a frame before, so both start here.
    EXPECT_EQ(Take(), (Steps{"deep:start", "moved:start", "deep:update", "moved:update", "deep:late", "moved:late"}));
    card.SetActive(false);
    EXPECT_EQ(Take(), (Steps{"deep:disable", "moved:disable"}));
}

// What a switch reaches is kept between switches; each change under the object is seen by the next.
TEST_F(LifecycleTest, SwitchingSeesChangesMadeSinceTheLastSwitch) {
    auto& card = SceneObject::Create("Card");
    card.AddComponent<Partner>();
    auto& first = SceneObject::Create("First", &card);
    first.AddComponent<Recorder>("first");
    auto& second = SceneObject::Create("Second", &card);
    second.AddComponent<Partner>();
    auto& outside = SceneObject::Create("Outside");
    outside.AddComponent<Recorder>("outside");
    Engine::RunFrame();
    // One switch off and on before the first change, so that whatever is kept between switches
    // already exists and could be out of date.
    card.SetActive(false);
    card.SetActive(true);
    Take();

    struct Case {
        const char* change;
        std::function<void()> apply;
        Steps switchedOffThenOn;
    };
    // The cases build on one another, so their order matters. The recorders switched along with
    // the card are, case by case: first and second; second and first; first alone; first and
    // outside; outside alone; none.
    const std::vector<Case> cases = {
        {"a step added under a quiet object", [&] { second.AddComponent<Recorder>("second"); },
         {"first:disable", "second:disable", "first:enable", "second:enable"}},
        {"siblings reordered", [&] { first.SetAsLastSibling(); },
         {"second:disable", "first:disable", "second:enable", "first:enable"}},
        {"a child switched off itself", [&] { second.SetActive(false); }, {"first:disable", "first:enable"}},
        {"an object moved in", [&] { outside.SetParent(&card); }, {"first:disable", "outside:disable", "first:enable", "outside:enable"}},
        {"an object moved out", [&] { first.SetParent(nullptr); }, {"outside:disable", "outside:enable"}},
        {"a component destroyed", [&] { SceneObject::Destroy(outside.GetComponent<Recorder>()); }, {}},
    };
    for (const Case& c : cases) {
        c.apply();
        // Runs the starts and the removals at the end of the frame, so that the list below holds
        // only what the two switches cause.
        Engine::RunFrame();
        Take();
        card.SetActive(false);
        card.SetActive(true);
        EXPECT_EQ(Take(), c.switchedOffThenOn) << c.change;
    }

    // A task started by a quiet component makes it one to reach: the task ends with the switch.
    int ticks = 0;
    card.GetComponent<Partner>()->StartTask(Forever(ticks));
    card.SetActive(false);
    const int ticksWhenOff = ticks;
    // The task counted once in StartTask. Any later count would mean it was still being resumed.
    Engine::RunFrames(3);
    EXPECT_EQ(ticks, ticksWhenOff);
}

namespace {
// A recorder that also changes the tree from its own enable or disable step.
class Meddler : public Recorder {
public:
    using Recorder::Recorder;
    std::function<void()> onEnable, onDisable;
    void OnEnable() override {
        // Records its own step before changing the tree, so "first:enable" or "first:disable"
        // stands in the journal ahead of anything the change causes.
        Recorder::OnEnable();
        if (onEnable) onEnable();
    }
    void OnDisable() override {
        Recorder::OnDisable();
        if (onDisable) onDisable();
    }
};
}  // namespace

// A step run by a switch may change the tree; the rest of that switch goes by the changed tree.
TEST_F(LifecycleTest, ASwitchSeesWhatItsOwnStepsChange) {
    struct Case {
        const char* change;
        // Chooses the switch under test: true has the change made from the enable step, false from
        // the disable step.
        bool whenSwitchedOn;
        std::function<void(SceneObject& second, SceneObject& elsewhere)> apply;
        Steps steps;
    };
    const std::vector<Case> cases = {
        {"the next child switched off", true, [](SceneObject& second, SceneObject&) { second.SetActive(false); },
         {"first:enable"}},
        {"the next child moved under a switched-off object", true,
         [](SceneObject& second, SceneObject& elsewhere) {
             elsewhere.SetActive(false);
             second.SetParent(&elsewhere);
         },
         {"first:enable"}},
        {"the next child moved out to an active root", false,
         [](SceneObject& second, SceneObject&) { second.SetParent(nullptr); }, {"first:disable"}},
        {"the next child destroyed", true, [](SceneObject& second, SceneObject&) { SceneObject::Destroy(&second); },
         {"first:enable"}},
    };
    for (const Case& c : cases) {
        auto& card = SceneObject::Create("Card");
        auto& elsewhere = SceneObject::Create("Elsewhere");
        // First is created before Second, so its step runs while the switch still has Second ahead
        // of it. The other way round, the change would come too late to matter.
        auto& meddler = SceneObject::Create("First", &card).AddComponent<Meddler>("first");
        auto& second = SceneObject::Create("Second", &card);
        second.AddComponent<Recorder>("second");
        Engine::RunFrame();
        // To test switching on, the card must be off first. The disable steps this records are
        // dropped by the Take below.
        if (c.whenSwitchedOn) card.SetActive(false);
        Take();
        (c.whenSwitchedOn ? meddler.onEnable : meddler.onDisable) = [&] { c.apply(second, elsewhere); };
        card.SetActive(c.whenSwitchedOn);
        EXPECT_EQ(Take(), c.steps) << c.change;
        // The function refers to this round's locals and would change the tree again if a later
        // step called it, so it is cleared before the clean-up.
        meddler.onEnable = meddler.onDisable = nullptr;
        SceneObject::Destroy(&card);
        SceneObject::Destroy(&elsewhere);
        // A case may have moved Second out to a root, where destroying the card does not cover it.
        // The check avoids a second Destroy where it is already gone.
        if (!second.IsDestroyed()) SceneObject::Destroy(&second);
        Engine::RunFrame();
        Take();
    }
}

// Switched on while a copy is being built, an object made earlier gets its whole subtree's steps
// once the copy is done, as it would outside.
TEST_F(LifecycleTest, ASubtreeSwitchedOnDuringABuildGetsItsStepsAfterIt) {
    auto& parent = SceneObject::Create("Parent");
    parent.SetActive(false);
    SceneObject::Create("Child", &parent).AddComponent<Recorder>("c");
    Prefab prefab = [&parent](SceneObject* under) -> SceneObject& {
        auto& copy = SceneObject::Create("Copy", under);
        copy.AddComponent<Recorder>("copy");
        // The parent is off at this point, so the component joins one that is waiting to be
        // created when the switch comes.
        parent.AddComponent<QuietStarter>("q");  // given a component while the copy is built
        parent.SetActive(true);
        return copy;
    };
    Instantiate(prefab);
    // The copy's own steps come first, then those of the switched-on subtree, parent before child.
    // The quiet component shows only its creation, as it records no enable step.
    EXPECT_EQ(Take(), (Steps{"copy:create", "copy:enable", "q:create", "c:create", "c:enable"}));
    Engine::RunFrame();
    // All three start in the same order as they were created. The quiet one then drops out of the
    // update and late update rounds.
    EXPECT_EQ(Take(), (Steps{"copy:start", "q:start", "c:start", "copy:update", "c:update", "copy:late", "c:late"}));
}
