#pragma once
// The kid lock: a parents' gate in front of the way out to the launcher. It shows three random
// numbers and asks for them in ascending order, which an adult does at once and a small child
// does not. A wrong tap only draws three new numbers; there is no limit and no delay. The outcome
// goes to the callback handed over before the scene loads: true when passed, false when closed.

#include "engine/core/Component.h"
#include "engine/core/LifeToken.h"

#include <functional>
#include <string>
#include <vector>

class SceneObject;
class Text;

class KidLockPopup : public Component {
public:
    static constexpr const char* SceneName = "KidsLockPopupScene";
    // The localized text shown above the numbers, when the text table has it.
    static constexpr const char* HintKey = "KIDS_LOCK_HINT";
    static constexpr int numberCount = 3;
    static constexpr int lowestNumber = 1;
    static constexpr int highestNumber = 99;

    using Unlock = std::function<void(bool passed)>;
    static inline Unlock kidsUnlock;
    // The numbers drawn, in button order, and the same numbers in the order to tap.
    static inline std::vector<int> numberChoiceList;
    static inline std::vector<int> numberSortValueList;
    static inline int pressCount = 0;  // correct taps so far

    WeakRef<SceneObject> buttongrid;
    std::vector<WeakRef<Text>> numberTextArray;  // the number buttons' labels, in button order

    static void ShowKidsLockPopup(Unlock unlock);

    void OnEnable() override;
    void ResetChallenge();
    // A tap on a number button, with the button's own object (its label is on it or below it).
    void OnButtonNumberCheck(SceneObject& textNumObj);
    void OnClose();
    void Describe(nlohmann::ordered_json& out) const override;

    // The hint: the text table's when it has one, else this gate's own in the interface language
    // (the numbering of LocalizedTextManager; English for any other).
    static std::string HintText();
    static std::string BuiltInHint(int language);

private:
    static void UnloadEveryCopy();
};
