/*
 * Draws distinct numbers, compares each tap with their sorted copy and hands the outcome to a
 * stored callback. A right tap advances the press count; a wrong one either redraws at once or
 * starts a rest, which is measured against the engine clock, and the update that finds it over
 * draws the next numbers. The challenge, the row of wrong orders and the rest are static, so
 * copies of the popup share them, while each copy tracks for itself whether it is displaying a
 * rest.
 */
#include "ui/KidLockPopup.h"

#include "common/CommonExtension.h"
#include "common/TextLanguage.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/widgets/Text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numeric>
#include <optional>

namespace {
// The label's whole text as a decimal number; nothing for any other text.
std::optional<int> NumberOn(const Text& label) {
    int number = 0;
    const char* end = label.text.data() + label.text.size();
    const auto [stop, error] = std::from_chars(label.text.data(), end, number);
    // Checking where parsing stopped rejects a label such as "12a", which would otherwise pass as
    // 12; an empty label already fails with an error.
    if (error != std::errc{} || stop != end) return std::nullopt;
    return number;
}
}  // namespace

void KidLockPopup::ShowKidsLockPopup(Unlock unlock) {
    // Stored before the scene is requested, and there is one slot: a second call replaces the
    // callback of a gate still open.
    kidsUnlock = std::move(unlock);
    SceneManager::LoadScene(SceneName, LoadSceneMode::Additive);
}

// An opening during a rest shows the rest; its numbers come when it ends.
void KidLockPopup::OnEnable() {
    ShowRest(Resting());
    if (!showingRest) ResetChallenge();
}

void KidLockPopup::Update() {
    if (!showingRest) return;
    if (Resting()) {
        ShowRestLeft();
        return;
    }
    ShowRest(false);
    ResetChallenge();
}

double KidLockPopup::RestAfter(int wrongOrder) {
    if (wrongOrder < 2 || wrongOrder % 2 != 0) return 0;
    // Orders 2, 4 and 6 give 10, 20 and 40 s; order 8 would give 80 and is capped at 60.
    const int pair = std::min(wrongOrder / 2, 8);  // past the cap already; keeps the power small
    return std::min(firstRestSeconds * std::ldexp(1.0, pair - 1), longestRestSeconds);
}

bool KidLockPopup::Resting() { return Time::Now() < restUntil; }

void KidLockPopup::OnWrongOrder() {
    // The quiet time runs from the later of the last wrong order and the end of its rest. With a
    // rest ending at 110, a wrong order at 165 continues the row, and one at 171 starts a new one.
    if (Time::Now() - std::max(lastWrongAt, restUntil) > rowForgottenSeconds) wrongOrders = 0;
    ++wrongOrders;
    lastWrongAt = Time::Now();
    const double rest = RestAfter(wrongOrders);
    if (rest <= 0) {
        ResetChallenge();
        return;
    }
    // Length and end are both set before the rest is shown, because the ring's first drawing
    // divides one by the other.
    restLength = rest;
    restUntil = Time::Now() + rest;
    pressCount = 0;
    ShowRest(true);
}

// While resting the numbers are hidden, so a tap finds nothing to press; the close button stays.
void KidLockPopup::ShowRest(bool resting) {
    showingRest = resting;
    if (SceneObject* grid = buttongrid.Get()) grid->SetActive(!resting);
    if (SceneObject* ring = restRing.Get()) ring->SetActive(resting);
    if (resting) ShowRestLeft();
}

void KidLockPopup::ShowRestLeft() {
    const double left = restLength > 0 ? std::clamp((restUntil - Time::Now()) / restLength, 0.0, 1.0) : 0.0;
    // Rounding up keeps the last dot lit until the rest is over: with 5 dots and 3 of 10 s left,
    // 1.5 becomes 2.
    const auto lit = static_cast<std::size_t>(std::ceil(left * static_cast<double>(restDots.size())));
    for (std::size_t i = 0; i < restDots.size(); ++i)
        if (SceneObject* dot = restDots[i].Get()) dot->SetActive(i < lit);
}

void KidLockPopup::ResetChallenge() {
    numberChoiceList.clear();
    numberSortValueList.clear();
    pressCount = 0;
    std::vector<int> pool(highestNumber - lowestNumber + 1);
    std::iota(pool.begin(), pool.end(), lowestNumber);
    for (int i = 0; i < numberCount; ++i) {
        const auto at = pool.begin() + Random::Range(0, static_cast<int>(pool.size()));
        numberChoiceList.push_back(*at);
        // Removing the drawn number keeps the three distinct, so exactly one ascending order
        // exists.
        pool.erase(at);
    }
    // Only numbers with a label slot enter the sorted list. With fewer than numberCount slots the
    // last tap finds no number to match, so the gate cannot be passed.
    for (std::size_t i = 0; i < numberTextArray.size() && i < numberChoiceList.size(); ++i) {
        numberSortValueList.push_back(numberChoiceList[i]);
        if (Text* label = numberTextArray[i].Get()) label->text = std::to_string(numberChoiceList[i]);
    }
    std::sort(numberSortValueList.begin(), numberSortValueList.end());
}

void KidLockPopup::OnButtonNumberCheck(SceneObject& textNumObj) {
    // The flag also blocks taps between the rest's end and the update that draws new numbers; the
    // clock covers a rest started from another copy.
    if (showingRest || Resting()) return;
    const Text* label = textNumObj.GetComponentInChildren<Text>(IncludeInactive::Yes);
    const std::optional<int> number = label ? NumberOn(*label) : std::nullopt;
    if (!number) Log::Error("kid lock: the tapped button {} shows no number", textNumObj.Path());
    const auto index = static_cast<std::size_t>(pressCount);
    // For 42, 7, 63 the sorted list is 7, 42, 63: after 7, a tap on 63 meets 42 and is wrong. An
    // unreadable label counts as wrong too.
    if (!number || index >= numberSortValueList.size() || *number != numberSortValueList[index]) {
        OnWrongOrder();
        return;
    }
    if (pressCount >= numberCount - 1) {
        wrongOrders = 0;
        // Held by a copy: the callback may open the gate again, which replaces the stored one.
        const Unlock unlock = kidsUnlock;
        if (unlock) unlock(true);
        Object().SetActive(false);
        UnloadEveryCopy();
    }
    ++pressCount;
}

void KidLockPopup::OnClose() {
    Object().SetActive(false);
    const Unlock unlock = kidsUnlock;
    if (unlock) unlock(false);
    UnloadEveryCopy();
}

// Requests made in one frame load one copy each; they are one gate, so every copy goes (unloading
// by name would take the first copy, which may not be the one on top).
void KidLockPopup::UnloadEveryCopy() {
    for (Scene* scene : SceneManager::GetScenesByName(SceneName)) SceneManager::UnloadScene(*scene);
}

void KidLockPopup::Describe(nlohmann::ordered_json& out) const {
    out["numberChoiceList"] = numberChoiceList;
    out["pressCount"] = pressCount;
    out["wrongOrders"] = wrongOrders;
    // restUntil keeps its old value after a rest, so the plain difference would turn negative.
    out["restLeft"] = Resting() ? restUntil - Time::Now() : 0.0;
}

std::string KidLockPopup::HintText() {
    return CommonExtension::FindLocalizedText(HintKey).value_or(BuiltInHint(TextLanguage::Current()));
}

std::string KidLockPopup::BuiltInHint(int language) {
    switch (language) {
        case TextLanguage::French:
            return "Pour les adultes : touchez les nombres du plus petit au plus grand.";
        case TextLanguage::Spanish:
            return "Para adultos: toca los números del más pequeño al más grande.";
        case TextLanguage::Korean:
            return "보호자 확인: 작은 숫자부터 큰 숫자까지 차례로 눌러 주세요.";
        case TextLanguage::ChineseSimplified:
            return "家长确认：请从小到大依次点击数字。";
        default:
            return "For grown-ups: tap the numbers from the smallest to the largest.";
    }
}
