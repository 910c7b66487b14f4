/*
 * Works out world position, rotation and scale by recursing up the parent chain on each call, with
 * nothing cached. The setters apply the inverse steps to turn a world value into a local one.
 */
#include "engine/core/Transform.h"

#include "engine/core/SceneObject.h"

Transform* Transform::Parent() const {
    SceneObject* parent = owner.Parent();
    return parent ? &parent->transform : nullptr;
}

Vector3 Transform::Position() const {
    const Transform* parent = Parent();
    if (!parent) return localPosition;
    // With an unrotated parent at x = 10 and scale 2, a local x of 3 gives 10 + 2 * 3 = 16.
    return parent->Position() + parent->Rotation() * Scale(parent->LossyScale(), localPosition);
}

Quaternion Transform::Rotation() const {
    const Transform* parent = Parent();
    return parent ? parent->Rotation() * localRotation : localRotation;
}

Vector3 Transform::LossyScale() const {
    const Transform* parent = Parent();
    return parent ? Scale(parent->LossyScale(), localScale) : localScale;
}

void Transform::SetPosition(Vector3 world) {
    const Transform* parent = Parent();
    if (!parent) {
        localPosition = world;
        return;
    }
    const Vector3 relative = parent->Rotation().Inverse() * (world - parent->Position());
    const Vector3 scale = parent->LossyScale();
    // An axis with zero scale cannot reach any offset, so its local value becomes 0 instead of a
    // division by zero.
    localPosition = {scale.x != 0 ? relative.x / scale.x : 0, scale.y != 0 ? relative.y / scale.y : 0,
                     scale.z != 0 ? relative.z / scale.z : 0};
}

void Transform::SetRotation(Quaternion world) {
    const Transform* parent = Parent();
    localRotation = parent ? parent->Rotation().Inverse() * world : world;
}
