/*
 * Keeps the chosen hashtag visible in the scrolling strip. It waits for HashtagManager::OnLoaded,
 * then listens to each toggle under the scroll view's content and scrolls to the one that goes on.
 * OnEnable applies the same scroll when the strip is shown again, and BringIntoView does the
 * moving for both.
 */
#include "songs/HashtagStrip.h"

#include "engine/core/SceneObject.h"
#include "engine/widgets/HorizontalLayoutGroup.h"
#include "engine/widgets/RectTransform.h"
#include "engine/widgets/ScrollView.h"
#include "engine/widgets/Toggle.h"
#include "songs/HashtagManager.h"

#include <algorithm>

namespace {
// Room left beside a hashtag brought into view, so its neighbour shows there is more.
constexpr float margin = 24;
}  // namespace

void HashtagStrip::OnCreate() { HashtagManager::OnLoaded.Add(this, &HashtagStrip::OnHashtagsLoaded); }

void HashtagStrip::OnDestroy() { HashtagManager::OnLoaded.Remove(this, &HashtagStrip::OnHashtagsLoaded); }

void HashtagStrip::OnHashtagsLoaded() {
    // OnLoaded can be raised more than once; without this guard the toggles would get a second
    // listener.
    if (listening) return;
    listening = true;
    for (Toggle* toggle : Toggles()) {
        // Both ends are held weakly, since the toggle's listener list may outlive this strip.
        WeakRef<Toggle> chosen = toggle;
        WeakRef<HashtagStrip> self = this;
        toggle->onValueChanged.Add([chosen, self](bool isOn) {
            if (!isOn) return;
            if (HashtagStrip* strip = self.Get())
                if (Toggle* t = chosen.Get()) strip->BringIntoView(*t);
        });
    }
}

void HashtagStrip::OnEnable() {
    const std::vector<Toggle*> toggles = Toggles();
    const auto on = [](const Toggle* t) { return t->IsOn(); };
    // With no toggles at all this test is true as well, but the search below then finds nothing to
    // scroll to.
    if (std::none_of(toggles.begin(), toggles.end(), [&](const Toggle* t) { return on(t) && InView(*t); })) {
        const auto first = std::find_if(toggles.begin(), toggles.end(), on);
        if (first != toggles.end()) BringIntoView(**first);
    }
}

std::vector<Toggle*> HashtagStrip::Toggles() const {
    const ScrollView* view = scrollView.Get();
    RectTransform* content = view ? view->content.Get() : nullptr;
    if (!content) return {};
    return content->Object().GetComponentsInChildren<Toggle>(IncludeInactive::Yes);
}

// Compares left and right edges only, and a toggle cut off at either side counts as out of view.
// Without the rectangles to compare, the answer is false.
bool HashtagStrip::InView(const Toggle& toggle) const {
    const ScrollView* view = scrollView.Get();
    RectTransform* port = view ? view->viewport.Get() : nullptr;
    const RectTransform* rect = toggle.Object().GetComponent<RectTransform>();
    if (!port || !rect) return false;
    const Rect shown = port->WorldRect(), own = rect->WorldRect();
    return own.x >= shown.x && own.x + own.width <= shown.x + shown.width;
}

void HashtagStrip::BringIntoView(Toggle& toggle) {
    ScrollView* view = scrollView.Get();
    RectTransform* content = view ? view->content.Get() : nullptr;
    RectTransform* port = view ? view->viewport.Get() : nullptr;
    const RectTransform* rect = toggle.Object().GetComponent<RectTransform>();
    if (!content || !port || !rect) return;
    // The toggles' places are current only once the row is laid out.
    if (auto* layout = content->Object().GetComponent<HorizontalLayoutGroup>()) layout->ApplyLayout();
    const Rect shown = port->WorldRect(), own = rect->WorldRect();
    float shift = 0;
    // With the strip from 0 to 600, a toggle from 580 to 700 gives 600 - 24 - 700 = -124 and ends
    // at 576; one starting at -50 gives 24 + 50 = 74 and starts at 24. A toggle already inside
    // keeps 0, so the strip does not jump.
    if (own.x < shown.x) shift = shown.x + margin - own.x;
    else if (own.x + own.width > shown.x + shown.width) shift = shown.x + shown.width - margin - (own.x + own.width);
    if (shift == 0) return;
    // Ends a scroll still under way, which could otherwise carry the content on from its new
    // place.
    view->StopMovement();
    Vector2 position = view->ContentPosition();
    position.x += shift;
    view->SetContentPosition(position);
}
