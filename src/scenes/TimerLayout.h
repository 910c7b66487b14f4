#pragma once
// The parents' watching timer of the catalogue scene, built in code: its page (the same look as
// the storage page: a back button, the title, a row of choices for the minutes a day and one for
// the bedtime, what was watched today) and the break screen (a calm night sky with a sleeping moon
// and the "time for a break" text, a parents' button in the corner).

#include <string>

class Button;
class VideoSetter;
class WatchingTimer;

namespace TimerLayout {
// Both as roots of their own canvases, over the catalogue and the player (the page above the
// break screen, so a grown-up changes the timer from there); `openButton` opens the page behind
// the kid lock, `parentsLabel` is the break screen's way to it.
WatchingTimer& Build(Button& openButton, VideoSetter* player, const std::string& parentsLabel);
}  // namespace TimerLayout
