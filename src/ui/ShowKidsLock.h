#pragma once
// Puts the kid lock in front of a button's way out: a click opens the gate, and once it is passed
// the launcher's profile page is offered (a question first, its two buttons on sides drawn at
// random, then the page). Closing the gate leaves everything as it was.

#include "engine/core/Component.h"
#include "engine/core/LifeToken.h"

class Button;
class SceneObject;

class ShowKidsLock : public Component {
public:
    WeakRef<SceneObject> menuPopupObj;  // scene setting; not read here

    void OnCreate() override;
    void OnDestroy() override;

    // The gate's outcome. Static: the button may be gone by the time the gate answers.
    static void OnKidsUnlock(bool passed);

private:
    void OnClick();

    WeakRef<Button> button;
};
