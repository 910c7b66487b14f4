#pragma once
// Turns a button into a way out to the launcher: a click asks the two-button question of the
// localized text, then opens the launcher page of its kind.

#include "common/IdentificationInfo.h"
#include "engine/core/Component.h"
#include "engine/core/LifeToken.h"

#include <functional>
#include <string>

class Button;
class PopupManager;

class YesNoPopupAttacher : public Component {
public:
    // The application manager's question-then-open operation. Until the start-up login fills it
    // in, the question alone is shown (a two-button box whose buttons only close).
    using OpenUrlQuestion = std::function<void(const std::string& message, SchemeMsgType type)>;
    static inline OpenUrlQuestion showMessageToOpenUrl;

    std::string text;  // localized-text key
    SchemeMsgType schemeMsgType = SchemeMsgType::None;
    WeakRef<Button> button;
    WeakRef<PopupManager> popupManager;

    void OnCreate() override;
    void OnDestroy() override;

private:
    void OnClick();
};
