#include "ui/KidLockPopup.h"

#include "common/CommonExtension.h"
#include "common/TextLanguage.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/widgets/Text.h"

#include <algorithm>
#include <charconv>
#include <numeric>
#include <optional>

namespace {
// The label's whole text as a decimal number; nothing for any other text.
std::optional<int> NumberOn(const Text& label) {
    int number = 0;
    const char* end = label.text.data() + label.text.size();
    const auto [stop, error] = std::from_chars(label.text.data(), end, number);
    if (error != std::errc{} || stop != end) return std::nullopt;
    return number;
}
}  // namespace

void KidLockPopup::ShowKidsLockPopup(Unlock unlock) {
    kidsUnlock = std::move(unlock);
    SceneManager::LoadScene(SceneName, LoadSceneMode::Additive);
}

void KidLockPopup::OnEnable() { ResetChallenge(); }

void KidLockPopup::ResetChallenge() {
    numberChoiceList.clear();
    numberSortValueList.clear();
    pressCount = 0;
    std::vector<int> pool(highestNumber - lowestNumber + 1);
    std::iota(pool.begin(), pool.end(), lowestNumber);
    for (int i = 0; i < numberCount; ++i) {
        const auto at = pool.begin() + Random::Range(0, static_cast<int>(pool.size()));
        numberChoiceList.push_back(*at);
        pool.erase(at);
    }
    for (std::size_t i = 0; i < numberTextArray.size() && i < numberChoiceList.size(); ++i) {
        numberSortValueList.push_back(numberChoiceList[i]);
        if (Text* label = numberTextArray[i].Get()) label->text = std::to_string(numberChoiceList[i]);
    }
    std::sort(numberSortValueList.begin(), numberSortValueList.end());
}

void KidLockPopup::OnButtonNumberCheck(SceneObject& textNumObj) {
    const Text* label = textNumObj.GetComponentInChildren<Text>(IncludeInactive::Yes);
    const std::optional<int> number = label ? NumberOn(*label) : std::nullopt;
    if (!number) Log::Error("kid lock: the tapped button {} shows no number", textNumObj.Path());
    const auto index = static_cast<std::size_t>(pressCount);
    if (!number || index >= numberSortValueList.size() || *number != numberSortValueList[index]) {
        ResetChallenge();
        return;
    }
    if (pressCount >= numberCount - 1) {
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
