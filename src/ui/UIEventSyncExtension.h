#pragma once
// Sets a widget's value without running its change listeners: the widget's change event is
// swapped for an empty one, the value is set, and the widget's own event is put back (so the
// screen can follow the model, e.g. the seek bar following the video, without feeding back).

#include <string>

class Dropdown;
class InputField;
class Slider;
class Toggle;
class ToggleGroup;

class UIEventSyncExtension {
public:
    static void SetValue(Slider& slider, float value);
    static void SetValue(Toggle& toggle, bool isOn);
    static void SetValue(InputField& field, const std::string& text);
    static void SetValue(Dropdown& dropdown, int index);
    // Sets every toggle of the group that is on to `isOn` (even the last one of a group that
    // allows no switch-off: this states the model, it is not a click).
    static void SetValue(ToggleGroup& group, bool isOn);
};
