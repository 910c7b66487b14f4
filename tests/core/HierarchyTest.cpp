/*
 * Checks the object tree: the order of siblings, lookups by path and by component, activation
 * through parents, and world transforms. Objects are made with SceneObject::Create, as roots or
 * under a parent, and the checks read the tree straight after each change without running a frame.
 * The fixture resets the engine around each test, so a search over all scenes does not meet
 * objects from an earlier one.
 */
#include "EngineFixture.h"

#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"

namespace {
class Marker : public Component {
public:
    explicit Marker(int id = 0) : id(id) {}
    int id;
};
class Other : public Component {};

// Children are listed in sibling order, so comparing names checks the order as well as the
// membership.
std::vector<std::string> ChildNames(const SceneObject& parent) {
    std::vector<std::string> names;
    for (const auto& child : parent.Children()) names.push_back(child->name);
    return names;
}

// Searches every root of every scene instead of starting from a known object, and gives nullptr
// when no tree holds a T. That makes it fit to show that a component is gone everywhere.
template <class T>
T* FindFirst(IncludeInactive include) {
    for (Scene* scene : SceneManager::AllScenes())
        for (const auto& root : scene->Roots())
            if (T* found = root->GetComponentInChildren<T>(include)) return found;
    return nullptr;
}
}  // namespace

using HierarchyTest = EngineTest;

TEST_F(HierarchyTest, SiblingOrderCanBeChanged) {
    auto& parent = SceneObject::Create("Row");
    auto& a = SceneObject::Create("a", &parent);
    SceneObject::Create("b", &parent);
    auto& c = SceneObject::Create("c", &parent);
    a.SetAsLastSibling();
    EXPECT_EQ(ChildNames(parent), (std::vector<std::string>{"b", "c", "a"}));
    c.SetSiblingIndex(0);
    EXPECT_EQ(ChildNames(parent), (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(a.GetSiblingIndex(), 2u);
    // An index past the end is cut to the last place: with three children, 99 becomes 2.
    a.SetSiblingIndex(99);
    EXPECT_EQ(a.GetSiblingIndex(), 2u);

    // In one pass, as SetAsLastSibling on each in turn: the others keep their order before the
    // moved ones, a child listed twice ends at its last place, an object of another parent stays.
    auto& d = SceneObject::Create("d", &parent);
    auto& stranger = SceneObject::Create("stranger");
    // The order before is c, b, a, d. Moving a, then c, then a again gives b, d, c, a, and the
    // stranger is skipped.
    parent.MoveChildrenToEnd(std::vector<SceneObject*>{&a, &stranger, &c, &a});
    EXPECT_EQ(ChildNames(parent), (std::vector<std::string>{"b", "d", "c", "a"}));
    EXPECT_EQ(stranger.Parent(), nullptr);
    parent.MoveChildrenToEnd(std::vector<SceneObject*>{&d});
    EXPECT_EQ(ChildNames(parent), (std::vector<std::string>{"b", "c", "a", "d"}));
}

// Short and long sequences (moved by different means) end as SetAsLastSibling on each in turn.
TEST_F(HierarchyTest, MovingChildrenToTheEndMatchesMovingThemOneByOne) {
    // The long sequence has more entries than there are children, so it must repeat some; the
    // short one moves four children and names the stranger once.
    for (const std::size_t length : {std::size_t{5}, std::size_t{40}}) {
        auto& together = SceneObject::Create("Together");
        auto& oneByOne = SceneObject::Create("OneByOne");
        auto& stranger = SceneObject::Create("stranger");
        std::vector<SceneObject*> left, right;
        for (int i = 0; i < 30; ++i) {
            left.push_back(&SceneObject::Create(std::to_string(i), &together));
            right.push_back(&SceneObject::Create(std::to_string(i), &oneByOne));
        }
        // Every seventh child, some twice, with strangers among them.
        std::vector<SceneObject*> sequence, twins;
        for (std::size_t k = 0; sequence.size() < length; ++k) {
            // 7 and 30 share no factor, so the index visits all 30 children before it repeats.
            // With 40 entries, children 1 and 4 fall on the stranger's turns and are never moved,
            // which also tests the order of those left behind.
            const std::size_t i = (k * 7) % 30;
            sequence.push_back(k % 9 == 4 ? &stranger : left[i]);
            twins.push_back(k % 9 == 4 ? &stranger : right[i]);
        }
        together.MoveChildrenToEnd(sequence);
        // The stranger is skipped by its parent; SetAsLastSibling on it would reorder the roots
        // instead.
        for (SceneObject* twin : twins)
            if (twin->Parent() == &oneByOne) twin->SetAsLastSibling();
        EXPECT_EQ(ChildNames(together), ChildNames(oneByOne)) << length << " moved";
        EXPECT_EQ(stranger.Parent(), nullptr);
    }
}

TEST_F(HierarchyTest, FindingPartners) {
    auto& root = SceneObject::Create("Canvas");
    auto& bar = SceneObject::Create("UnderBar", &root);
    auto& button = SceneObject::Create("PlayButton", &bar);
    button.AddComponent<Marker>(1);
    auto& hidden = SceneObject::Create("Hidden", &root);
    hidden.AddComponent<Other>();
    hidden.SetActive(false);
    // This component is disabled but its object stays active, so searches still find it.
    // IncludeInactive::No leaves out only the component on the inactive "Hidden", hence one result
    // against two below.
    root.AddComponent<Other>().SetEnabled(false);

    EXPECT_EQ(root.Find("UnderBar/PlayButton"), &button);
    EXPECT_EQ(root.Find("UnderBar/Missing"), nullptr);
    EXPECT_EQ(root.Find("Hidden"), &hidden) << "paths find inactive children";
    EXPECT_EQ(button.GetComponentInParent<Other>(), root.GetComponent<Other>());
    EXPECT_EQ(root.GetComponentInChildren<Marker>()->id, 1);
    EXPECT_EQ(hidden.GetComponentInChildren<Other>(IncludeInactive::No), nullptr);
    EXPECT_NE(hidden.GetComponentInChildren<Other>(IncludeInactive::Yes), nullptr);
    EXPECT_EQ(root.GetComponentsInChildren<Other>(IncludeInactive::No).size(), 1u);
    EXPECT_EQ(root.GetComponentsInChildren<Other>(IncludeInactive::Yes).size(), 2u);
    EXPECT_EQ(button.Path(), "Canvas/UnderBar/PlayButton");

    // The object is gone for lookups at once, with no frame in between. It held the only Marker,
    // so the search over all scenes must come back empty.
    SceneObject::Destroy(&button);
    EXPECT_EQ(root.Find("UnderBar/PlayButton"), nullptr);
    EXPECT_EQ(FindFirst<Marker>(IncludeInactive::Yes), nullptr) << "a destroyed object is never found";
}

TEST_F(HierarchyTest, ReparentingMovesActivation) {
    auto& off = SceneObject::Create("Off");
    off.SetActive(false);
    auto& child = SceneObject::Create("Child");
    EXPECT_TRUE(child.IsActiveInHierarchy());
    // Only the state in the hierarchy follows the new parent; the child's own flag stays true.
    child.SetParent(&off);
    EXPECT_FALSE(child.IsActiveInHierarchy());
    EXPECT_TRUE(child.IsActiveSelf());
    off.SetParent(&child);  // a cycle is refused
    EXPECT_EQ(off.Parent(), nullptr);
}

TEST_F(HierarchyTest, WorldTransformFollowsParents) {
    auto& parent = SceneObject::Create("P");
    parent.transform.localPosition = {10, 0, 0};
    parent.transform.localScale = {2, 2, 2};
    parent.transform.SetLocalEulerAngles({0, 0, 90});
    auto& child = SceneObject::Create("C", &parent);
    child.transform.localPosition = {1, 0, 0};
    // Scale comes first, then rotation, then position: (1, 0, 0) doubles to (2, 0, 0), turns by 90
    // degrees to (0, 2, 0) and moves to (10, 2, 0).
    const Vector3 world = child.transform.Position();
    EXPECT_NEAR(world.x, 10, 1e-4);
    EXPECT_NEAR(world.y, 2, 1e-4);
    // The same steps backwards: (10, 4, 0) less the parent's position is (0, 4, 0), turned back
    // (4, 0, 0), and halved (2, 0, 0). Only the child's local position changes; both rotations
    // stay as they were.
    child.transform.SetPosition({10, 4, 0});
    EXPECT_NEAR(child.transform.localPosition.x, 2, 1e-4);
    EXPECT_NEAR(child.transform.localPosition.y, 0, 1e-4);
    const Vector3 euler = child.transform.localRotation.EulerAngles();
    EXPECT_NEAR(euler.z, 0, 1e-3);
    EXPECT_NEAR(parent.transform.LocalEulerAngles().z, 90, 1e-3);
}
