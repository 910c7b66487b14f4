#pragma once
// The strip of hashtag toggles is wider than the screen once there are more than a few
// categories: it scrolls (its scroll view), and a hashtag that is chosen is brought fully into view,
// whether a tap or a rule chose it ("All" coming back on). Opening the panel again shows a chosen
// one when none is in view.

#include "engine/core/Component.h"
#include "engine/core/LifeToken.h"

#include <vector>

class ScrollView;
class Toggle;

class HashtagStrip : public Component {
public:
    // Scene setting: the strip's scroll view, whose content holds the hashtag toggles.
    WeakRef<ScrollView> scrollView;

    void OnCreate() override;
    void OnEnable() override;
    void OnDestroy() override;

    // Scrolls just enough for the toggle to be wholly inside the strip.
    void BringIntoView(Toggle& toggle);

private:
    void OnHashtagsLoaded();
    std::vector<Toggle*> Toggles() const;
    bool InView(const Toggle& toggle) const;

    bool listening = false;
};
