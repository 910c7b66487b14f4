#include "ui/MessageBoxPopup.h"

#include "common/OfflineMode.h"
#include "engine/core/FindObjects.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/widgets/RectTransform.h"
#include "engine/widgets/Text.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace {
// The load of the box asked for last, while the scene manager still holds it (it lets go once the
// scene is loaded, or when every request is dropped).
std::weak_ptr<SceneOperation>& PendingLoad() {
    static std::weak_ptr<SceneOperation> pending;
    return pending;
}
}  // namespace

void MessageBoxPopup::ShowMessageBox(const std::string& text, Action yes) { ShowMessageBox(text, false, std::move(yes), nullptr); }

void MessageBoxPopup::ShowMessageBox(const std::string& text, Action yes, Action no) {
    ShowMessageBox(text, true, std::move(yes), std::move(no));
}

void MessageBoxPopup::ShowMessageBox(const std::string& text, bool multiButton, Action yes, Action no) {
    const bool leadsNowhere = !yes && !no;
    if (leadsNowhere && (onClickYes || onClickNo) && IsOutstanding()) {
        Log::Warning("message box \"{}\" not shown: the box before it carries an action and is still open", text);
        return;
    }
    message = text;
    offersSavedSongs = false;
    isMultiButton = multiButton;
    onClickYes = std::move(yes);
    onClickNo = std::move(no);
    sidesAtRandom = std::exchange(nextSidesAtRandom, false);
    PendingLoad() = SceneManager::LoadScene(SceneName, LoadSceneMode::Additive);
}

void MessageBoxPopup::ShowNetworkFailure(const std::string& text, Action yes) {
    const bool offer = OfflineMode::Available();
    ShowMessageBox(text, false, std::move(yes), nullptr);
    offersSavedSongs = offer;
}

bool MessageBoxPopup::IsOutstanding() {
    return !PendingLoad().expired() || !FindObjectsOfType<MessageBoxPopup>().empty();
}

void MessageBoxPopup::SidesAtRandomForNextBox() { nextSidesAtRandom = true; }

void MessageBoxPopup::OnStart() {
    if (SceneObject* one = buttonGroups[0].Get()) one->SetActive(!isMultiButton);
    if (SceneObject* two = buttonGroups[1].Get()) two->SetActive(isMultiButton);
    const bool savedSongs = offersSavedSongs && !isMultiButton;
    if (SceneObject* saved = savedSongsButton.Get()) saved->SetActive(savedSongs);
    if (RectTransform* ok = oneButton.Get(); ok && savedSongs) ok->anchoredPosition.x += oneButtonShift;
    if (isMultiButton && sidesAtRandom) DrawSides();
    Text* label = messageText.Get();
    if (!label) return;
    label->text = message;
    label->alignment = TextAnchor::MiddleLeft;
    if (RectTransform* box = panel.Get(); box && textLength > 0) {
        const auto lines = static_cast<float>(message.size() / static_cast<std::size_t>(textLength));
        const float grown = box->Size().y + lines * label->fontSize;
        box->SetSize({box->Size().x, std::min(grown, maxPanelHeight)});
    }
}

// Each box is a fresh copy of its scene, so the buttons start on their usual sides.
void MessageBoxPopup::DrawSides() {
    RectTransform* yes = twoButtons[0].Get();
    RectTransform* no = twoButtons[1].Get();
    if (yes && no && Random::Range(0, 2) == 1) std::swap(yes->anchoredPosition, no->anchoredPosition);
}

// Requests made in one frame load one copy each, all showing the last request; they are one box,
// so every copy goes and the callback runs once.
void MessageBoxPopup::Hide() {
    Object().SetActive(false);
    for (Scene* scene : SceneManager::GetScenesByName(SceneName)) SceneManager::UnloadScene(*scene);
}

// Hiding comes first, so a callback may show the next box at once. That replaces the stored
// callbacks, so the one running is held by a copy until it returns.
void MessageBoxPopup::OnClickYesButton() {
    Hide();
    const Action yes = onClickYes;
    if (yes) yes();
}

void MessageBoxPopup::OnClickNoButton() {
    Hide();
    const Action no = onClickNo;
    if (no) no();
}

// The box's own confirmation is dropped: the stored songs are the way on instead of a restart.
void MessageBoxPopup::OnClickSavedSongsButton() {
    Hide();
    OfflineMode::Begin();
}

void MessageBoxPopup::Describe(nlohmann::ordered_json& out) const {
    out["isMultiButton"] = isMultiButton;
    out["sidesAtRandom"] = sidesAtRandom;
    out["offersSavedSongs"] = offersSavedSongs;
    out["textLength"] = textLength;
}
