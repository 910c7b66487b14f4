#pragma once
// The popup scenes ("MessagePopupScene", "WifiMessagePopupScene", "LoadingPopupScene",
// "KidsLockPopupScene") and the popup manager's popups, built in code. They are made for small
// children and their parents: a dimmed background that takes every press, large rounded buttons
// with symbols rather than words where a symbol is clear, and large type.

class SceneObject;

// Registers the popup scenes with the scene manager.
void RegisterPopupScenes();

// The popup manager's popups, as prefabs for its templates (an OkPopup or a YesNoPopup on the
// returned root, which fills its parent and dims what is below).
SceneObject& BuildOkPopup(SceneObject* parent);
SceneObject& BuildYesNoPopup(SceneObject* parent);
