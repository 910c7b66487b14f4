#pragma once
// The message box: the one way any part of the application shows an error or a question. What it
// shows and what its buttons run is handed over in static fields, then its scene is loaded on top
// of the current one; a later request replaces the text and callbacks of an earlier one, even one
// not shown yet. The fields are not cleared after use.
// One exception keeps a way on: a box whose buttons run nothing never replaces a box that is still
// on its way or on the screen and carries an action (a restart, say); the later request is dropped
// with a log line, so the family still meets the box that leads somewhere.

#include "common/Action.h"
#include "engine/core/Component.h"
#include "engine/core/LifeToken.h"

#include <array>
#include <string>

class RectTransform;
class SceneObject;
class Text;

class MessageBoxPopup : public Component {
public:
    static constexpr const char* SceneName = "MessagePopupScene";

    static inline Action onClickYes;
    static inline Action onClickNo;
    static inline bool isMultiButton = false;
    static inline std::string message;
    // The box being shown puts its two buttons on sides drawn at random.
    static inline bool sidesAtRandom = false;

    WeakRef<Text> messageText;
    WeakRef<RectTransform> panel;
    std::array<WeakRef<SceneObject>, 2> buttonGroups;  // 0: one button; 1: two buttons
    std::array<WeakRef<RectTransform>, 2> twoButtons;  // the two-button row's yes and no buttons
    WeakRef<SceneObject> savedSongsButton;              // shown only when offersSavedSongs
    WeakRef<RectTransform> oneButton;                   // the one-button row's button
    float oneButtonShift = 0;                           // moves aside for the saved songs' button
    int textLength = 30;  // bytes of text per line for the panel's growth
    // Keeps the grown panel on the screen; a longer text shrinks to fit inside it.
    float maxPanelHeight = 680;

    static void ShowMessageBox(const std::string& text, Action yes);
    static void ShowMessageBox(const std::string& text, Action yes, Action no);
    static void ShowMessageBox(const std::string& text, bool multiButton, Action yes, Action no);
    // A start-up that failed for want of the network: the usual box, plus a second big button
    // that plays the stored songs when the device has some (see common/OfflineMode.h).
    static void ShowNetworkFailure(const std::string& text, Action yes);
    // The box being shown offers the stored songs.
    static inline bool offersSavedSongs = false;
    // The next box shown (and only that one) puts its two buttons on sides drawn at random, so a
    // question that must not be answered by habit has no side to remember.
    static void SidesAtRandomForNextBox();
    // A box has been asked for and not yet answered: its scene is still to load, or it is shown.
    static bool IsOutstanding();

    void OnStart() override;
    void OnClickYesButton();
    void OnClickNoButton();
    void OnClickSavedSongsButton();
    void Describe(nlohmann::ordered_json& out) const override;

private:
    void Hide();
    void DrawSides();

    static inline bool nextSidesAtRandom = false;
};
