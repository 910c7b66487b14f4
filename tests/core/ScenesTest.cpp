/*
 * Loads and unloads scenes through SceneManager and checks, frame by frame, what exists
 * afterwards. SetUp registers three builders that each make a single root named after its scene,
 * so looking for a root name tells whether a scene is present. A load is only a request: the next
 * frame carries it out, reports through the returned operation and raises the loaded event. That
 * is why the checks come after Engine::RunFrame.
 */
#include "EngineFixture.h"

#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"

#include <cstdint>
#include <string>
#include <vector>

class ScenesTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // A builder runs later, at load time, so it captures its name by value; "First" gives a
        // root called "FirstRoot".
        for (const char* name : {"First", "Second", "Overlay"})
            SceneManager::Register(name, [name](Scene&) { SceneObject::Create(std::string(name) + "Root"); });
    }
    // Searches all loaded scenes and skips roots already marked as destroyed, which can stay in
    // the list until the end of a frame.
    static bool Exists(const std::string& rootName) {
        for (Scene* scene : SceneManager::AllScenes())
            for (const auto& root : scene->Roots())
                if (root->name == rootName && !root->IsDestroyed()) return true;
        return false;
    }
};

TEST_F(ScenesTest, LoadStartsNextFrameAndRaisesLoadedEvent) {
    std::vector<std::string> loaded;
    SceneManager::SceneLoaded().Add([&](Scene& scene, LoadSceneMode) { loaded.push_back(scene.Name()); });
    auto operation = SceneManager::LoadScene("First", LoadSceneMode::Single);
    EXPECT_FALSE(operation->isDone);
    EXPECT_FALSE(Exists("FirstRoot"));
    Engine::RunFrame();
    EXPECT_TRUE(operation->isDone);
    EXPECT_TRUE(Exists("FirstRoot"));
    EXPECT_EQ(loaded, std::vector<std::string>{"First"});
    EXPECT_EQ(SceneManager::ActiveScene()->Name(), "First");
}

namespace {
// Asks for a load from inside a frame: from its update in the given frame.
class LoadsDuringUpdate : public Component {
public:
    std::uint64_t frame = 0;
    std::string scene;
    void Update() override {
        // Compares for equality so that the load is asked for once; with "at least" each later
        // frame would ask again.
        if (Time::FrameCount() == frame) SceneManager::LoadScene(scene, LoadSceneMode::Additive);
    }
};
}  // namespace

TEST_F(ScenesTest, LoadAskedForDuringAFrameStartsInTheNextFrame) {
    auto& asker = SceneObject::Create("Asker").AddComponent<LoadsDuringUpdate>();
    // Asked for in the updates of frame 2, the load runs in frame 3. Its handler then asks for the
    // second one, which runs in frame 4.
    asker.frame = 2;
    asker.scene = "First";
    // A load asked for by a scene-loaded handler, inside the scene step, waits a frame too.
    std::vector<std::string> loadedAt;
    SceneManager::SceneLoaded().Add([&](Scene& scene, LoadSceneMode) {
        loadedAt.push_back(scene.Name() + "@" + std::to_string(Time::FrameCount()));
        // Only the first scene leads to another load; without the condition each load would cause
        // the next.
        if (scene.Name() == "First") SceneManager::LoadScene("Second", LoadSceneMode::Additive);
    });
    Engine::RunFrames(2);
    EXPECT_FALSE(Exists("FirstRoot")) << "asked for in frame 2's updates";
    Engine::RunFrame();
    EXPECT_TRUE(Exists("FirstRoot"));
    EXPECT_FALSE(Exists("SecondRoot")) << "asked for in frame 3's scene step";
    Engine::RunFrame();
    EXPECT_EQ(loadedAt, (std::vector<std::string>{"First@3", "Second@4"}));
}

TEST_F(ScenesTest, SingleReplacesAllButSurvivorsAdditiveAdds) {
    SceneManager::LoadScene("First", LoadSceneMode::Single);
    Engine::RunFrame();
    auto& keeper = SceneObject::Create("Keeper");
    // Without this mark the single load below would take the keeper away with the other objects.
    SceneObject::DontDestroyOnLoad(keeper);
    SceneManager::LoadScene("Overlay", LoadSceneMode::Additive);
    Engine::RunFrame();
    EXPECT_TRUE(Exists("FirstRoot"));
    EXPECT_TRUE(Exists("OverlayRoot"));
    EXPECT_EQ(SceneManager::ActiveScene()->Name(), "First") << "additive keeps the active scene";

    SceneManager::UnloadScene("Overlay");
    Engine::RunFrame();
    EXPECT_FALSE(Exists("OverlayRoot"));

    SceneManager::LoadScene("Second", LoadSceneMode::Single);
    Engine::RunFrame();
    EXPECT_FALSE(Exists("FirstRoot"));
    EXPECT_TRUE(Exists("SecondRoot"));
    EXPECT_TRUE(Exists("Keeper"));
    EXPECT_EQ(SceneManager::GetSceneByName("First"), nullptr);
}

TEST_F(ScenesTest, UnknownSceneFailsTheOperation) {
    auto operation = SceneManager::LoadScene("Nowhere", LoadSceneMode::Single);
    Engine::RunFrame();
    // A failed load is done as well, so code waiting for isDone does not wait forever and must
    // look at failed.
    EXPECT_TRUE(operation->isDone);
    EXPECT_TRUE(operation->failed);
    // Even for a scene that is not loaded, the caller gets an operation and not null.
    EXPECT_TRUE(SceneManager::UnloadScene("Nowhere") != nullptr);
}

TEST_F(ScenesTest, ReloadingTheSameSceneGivesFreshObjects) {
    SceneManager::LoadScene("First", LoadSceneMode::Single);
    Engine::RunFrame();
    // Kept only as an address to compare with; the object is not touched after the reload.
    SceneObject* before = SceneManager::GetSceneByName("First")->Roots().front().get();
    SceneManager::LoadScene("First", LoadSceneMode::Single);
    Engine::RunFrame();
    Scene* scene = SceneManager::GetSceneByName("First");
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->Roots().size(), 1u);
    EXPECT_NE(scene->Roots().front().get(), before);
}

TEST_F(ScenesTest, UnloadingAnExactCopyLeavesTheOthers) {
    // Two loads of one name in the same frame are both carried out and give two separate scenes.
    SceneManager::LoadScene("Overlay", LoadSceneMode::Additive);
    SceneManager::LoadScene("Overlay", LoadSceneMode::Additive);
    Engine::RunFrame();
    auto copies = SceneManager::GetScenesByName("Overlay");
    ASSERT_EQ(copies.size(), 2u);
    Scene* kept = copies[0];
    // The name fits both copies, so the scene itself is passed to say which one goes.
    SceneManager::UnloadScene(*copies[1]);
    Engine::RunFrame();
    EXPECT_EQ(SceneManager::GetScenesByName("Overlay"), std::vector<Scene*>{kept});
}
