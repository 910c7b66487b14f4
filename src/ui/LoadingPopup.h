#pragma once
// The loading popup shown between the intro and the catalogue. When it starts it runs the action
// handed over; it goes with the next scene loaded in single mode, or when hidden.

#include "common/Action.h"
#include "engine/core/Component.h"

class LoadingPopup : public Component {
public:
    static constexpr const char* SceneName = "LoadingPopupScene";

    static inline Action onLoadedAction;

    static void Show(Action onLoaded);
    static void Hide();

    void OnStart() override;
};
