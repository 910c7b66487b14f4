#pragma once
// The kid lock: a parents' gate in front of the way out to the launcher. It shows three random
// numbers and asks for them in ascending order, which an adult does at once and a small child
// does not. A wrong tap draws three new numbers; every second wrong order in a row first rests the
// gate (its numbers hidden, a ring of dots emptying, taps doing nothing): 10 s, twice as long at
// each further pair, at most 60 s. Random tapping thus meets ever longer rests, while an adult's
// single slip costs nothing, and a minute without wrong orders forgets the row. The outcome goes to the callback handed over before the scene loads:
// true when passed, false when closed.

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

    static constexpr double firstRestSeconds = 10;
    static constexpr double longestRestSeconds = 60;
    // A row of wrong orders ends with a pass, or after this long without a wrong order once the
    // last rest is over: a parent who comes later does not inherit a child's long rests.
    static constexpr double rowForgottenSeconds = 60;
    // Wrong orders in the current row. Kept for the run, so closing the gate and opening it again
    // neither skips a rest nor starts the doubling afresh.
    static inline int wrongOrders = 0;
    static inline double lastWrongAt = 0;  // engine time of the row's last wrong order
    // The rest under way, in engine time: it ends at restUntil; none once that has passed.
    static inline double restUntil = 0;
    static inline double restLength = 0;

    WeakRef<SceneObject> buttongrid;
    std::vector<WeakRef<Text>> numberTextArray;  // the number buttons' labels, in button order
    // Shown instead of the numbers while the gate rests; its dots go out one by one as it ends.
    WeakRef<SceneObject> restRing;
    std::vector<WeakRef<SceneObject>> restDots;

    static void ShowKidsLockPopup(Unlock unlock);

    void OnEnable() override;
    void Update() override;
    void ResetChallenge();
    // A tap on a number button, with the button's own object (its label is on it or below it).
    void OnButtonNumberCheck(SceneObject& textNumObj);
    void OnClose();
    void Describe(nlohmann::ordered_json& out) const override;

    // The hint: the text table's when it has one, else this gate's own in the interface language
    // (the numbering of LocalizedTextManager; English for any other).
    static std::string HintText();
    static std::string BuiltInHint(int language);

    // The rest that the given wrong order in a row earns, in seconds: none for the first of a pair.
    static double RestAfter(int wrongOrder);
    static bool Resting();

private:
    static void UnloadEveryCopy();
    void OnWrongOrder();
    void ShowRest(bool resting);
    void ShowRestLeft();

    bool showingRest = false;
};
