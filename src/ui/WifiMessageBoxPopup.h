#pragma once
// The box shown when a download needs Wi-Fi: it offers the settings and a close button, and runs
// the action handed over for the button chosen after hiding itself.

#include "common/Action.h"
#include "engine/core/Component.h"

#include <string>

class WifiMessageBoxPopup : public Component {
public:
    static constexpr const char* SceneName = "WifiMessagePopupScene";

    static inline Action onClickOption;
    static inline Action onClickClose;

    static void Show(Action clickOption, Action clickClose);

    void OnClickOptionButton();
    void OnClickCloseButton();

    struct Texts {
        std::string message;
        std::string settings;
        std::string close;
    };
    // The box's texts in an interface language (the numbering of LocalizedTextManager); English
    // for any other.
    static Texts TextsFor(int language);

private:
    void Hide();
};
