/*
 * Checks the helpers that copy and reset transforms and the one that switches an object off
 * through its component. One test takes the same objects through all steps, so each step starts
 * from what the last one left. No fixture is used, hence the engine reset at both ends.
 */
#include "app/ComponentExtension.h"
#include "common/CommonExtension.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"

#include <gtest/gtest.h>

namespace {
// Compares with a tolerance because turning a vector by sine and cosine leaves small rounding
// errors.
void ExpectNear(Vector3 actual, Vector3 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4);
    EXPECT_NEAR(actual.y, expected.y, 1e-4);
    EXPECT_NEAR(actual.z, expected.z, 1e-4);
}
class Marker : public Component {};
}  // namespace

TEST(TransformHelpersTest, CopyAndResetTransforms) {
    Engine::Reset();
    auto& parent = SceneObject::Create("Parent");
    parent.transform.localPosition = {5, 5, 0};
    parent.transform.SetLocalEulerAngles({0, 0, 90});
    auto& target = SceneObject::Create("Target", &parent);
    target.transform.localPosition = {1, 0, 0};
    target.transform.localScale = {2, 3, 1};
    auto& moved = SceneObject::Create("Moved");

    CommonExtension::CopyTransform(moved.transform, target.transform);
    ExpectNear(moved.transform.Position(), target.transform.Position());
    // The target's (1, 0, 0), turned 90 degrees by its parent, is (0, 1, 0); the parent's (5, 5,
    // 0) added gives (5, 6, 0).
    ExpectNear(moved.transform.Position(), {5, 6, 0});
    EXPECT_NEAR(moved.transform.LocalEulerAngles().z, 90, 1e-3);
    ExpectNear(moved.transform.localScale, {2, 3, 1});

    CommonExtension::CopyLocalTransform(moved.transform, target.transform);
    // The local copy takes the numbers as they stand, without the parent's offset and turn.
    ExpectNear(moved.transform.localPosition, {1, 0, 0});
    EXPECT_NEAR(moved.transform.LocalEulerAngles().z, 0, 1e-3);

    CommonExtension::ResetTransform(target.transform, {1, 2, 3}, {0, 45, 0}, {4, 4, 4});
    ExpectNear(target.transform.localPosition, {1, 2, 3});
    EXPECT_NEAR(target.transform.LocalEulerAngles().y, 45, 1e-3);
    CommonExtension::ResetTransform(target.transform);
    ExpectNear(target.transform.localPosition, {0, 0, 0});
    ExpectNear(target.transform.localScale, {1, 1, 1});
    ExpectNear(target.transform.LocalEulerAngles(), {0, 0, 0});

    auto& marker = moved.AddComponent<Marker>();
    ComponentExtension::SetActive(marker, false);
    EXPECT_FALSE(moved.IsActiveSelf());
    Engine::Reset();
}
