/*
 * Stores only local values and a link to the owning object; world values are derived from the
 * owner's parents when asked for, so moving a parent needs no update of its children.
 */
#pragma once
// Position, rotation and scale of a scene object relative to its parent.

#include "engine/core/Math.h"

class SceneObject;

class Transform {
public:
    explicit Transform(SceneObject& owner) : owner(owner) {}

    Vector3 localPosition;
    Quaternion localRotation;
    Vector3 localScale{1, 1, 1};

    Vector3 LocalEulerAngles() const { return localRotation.EulerAngles(); }
    void SetLocalEulerAngles(Vector3 degrees) { localRotation = Quaternion::Euler(degrees); }

    Vector3 Position() const;
    Quaternion Rotation() const;
    Vector3 LossyScale() const;
    void SetPosition(Vector3 world);
    void SetRotation(Quaternion world);

    SceneObject& Object() const { return owner; }
    Transform* Parent() const;

private:
    // Being a reference, it ties the transform to one object for life.
    SceneObject& owner;
};
