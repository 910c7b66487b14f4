#pragma once
// How the bundle side shows its failure messages and offers the restart: by default the message
// box popup and the application's restart request. Both can be replaced, so that tests see the
// request itself.

#include <functional>
#include <string>

class BundleMessages {
public:
    using Action = std::function<void()>;
    using ShowFunction = std::function<void(const std::string& message, Action onClickYes)>;

    // A one-button message box; `onClickYes` may be empty (no action).
    static void ShowMessageBox(const std::string& message, Action onClickYes);
    // The one recovery from unrecoverable errors.
    static void ReStartApplication();

    // Replace (tests); an empty function restores the default.
    static void SetShowMessageBox(ShowFunction show);
    static void SetReStartApplication(Action restart);
};
