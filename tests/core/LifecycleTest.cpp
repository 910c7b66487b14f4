#include "EngineFixture.h"

#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"

#include <string>
#include <vector>

namespace {
std::vector<std::string> journal;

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

class Partner : public Component {};

// Looks for its partner when created; the partner is added after it by the builder.
class Seeker : public Component {
public:
    Partner* found = nullptr;
    void OnCreate() override { found = GetComponent<Partner>(); }
};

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
        journal.clear();
    }
};

TEST_F(LifecycleTest, StepsRunInDocumentedOrderAcrossFrames) {
    auto& object = SceneObject::Create("A");
    object.AddComponent<Recorder>("a");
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
    EXPECT_EQ(Take(), (Steps{"a:enable"}));
    SceneObject::Destroy(&object);
    EXPECT_TRUE(object.IsDestroyed());
    EXPECT_EQ(Take(), Steps{}) << "destruction steps wait for the end of the frame";
    Engine::RunFrame();
    EXPECT_EQ(Take(), (Steps{"a:disable", "a:destroy"})) << "a destroyed object gets no update";
}

TEST_F(LifecycleTest, InactiveObjectCreatesItsComponentsWhenFirstActivated) {
    auto& parent = SceneObject::Create("Parent");
    parent.SetActive(false);
    auto& child = SceneObject::Create("Child", &parent);
    auto& recorder = child.AddComponent<Recorder>("c");
    recorder.SetEnabled(false);
    EXPECT_EQ(Take(), Steps{});
    parent.SetActive(true);
    EXPECT_EQ(Take(), (Steps{"c:create"})) << "disabled: created but not enabled";
    recorder.SetEnabled(true);
    EXPECT_EQ(Take(), (Steps{"c:enable"}));
    Engine::RunFrame();
    EXPECT_EQ(Take(), (Steps{"c:start", "c:update", "c:late"}));
}

TEST_F(LifecycleTest, NeverActivatedComponentGetsNoDestructionStep) {
    auto& object = SceneObject::Create("Hidden");
    object.SetActive(false);
    object.AddComponent<Recorder>("h");
    SceneObject::Destroy(&object);
    Engine::RunFrame();
    EXPECT_EQ(Take(), Steps{});
}

TEST_F(LifecycleTest, SceneBuildDefersCreationUntilTheWholeSceneExists) {
    Seeker* seeker = nullptr;
    SceneManager::Register("Built", [&](Scene&) {
        auto& object = SceneObject::Create("Holder");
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
    auto& copy = Instantiate(prefab);
    EXPECT_NE(copy.GetComponent<Seeker>()->found, nullptr);
}

TEST_F(LifecycleTest, DestroyedComponentLeavesItsObjectAtEndOfFrame) {
    auto& object = SceneObject::Create("A");
    auto& recorder = object.AddComponent<Recorder>("a");
    Take();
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
    EXPECT_EQ(ref.Get(), nullptr);
}
