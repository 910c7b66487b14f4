#pragma once
// The search field: shows the songs whose name holds the typed text (case ignored), the first
// thumbnail of each name, in the order the row already has; a search that finds none shows the
// no-result picture instead. Cleared each time the field is shown.

#include "engine/core/Component.h"
#include "engine/core/LifeToken.h"

#include <string>

class Button;
class InputField;
class SceneObject;
class ThumbnailFactory;

class FindContents : public Component {
public:
    WeakRef<ThumbnailFactory> thumbnailFactory;  // scene setting
    WeakRef<SceneObject> noResult;               // shown while the last search found no song

    void OnCreate() override;
    void OnStart() override;
    void OnEnable() override;
    void OnDestroy() override;

    void OnSearch(std::string input);

private:
    void OnClick();

    WeakRef<InputField> inputField;
    WeakRef<Button> button;
    bool listening = false;
};
