#pragma once
// This application's manager; every other part reaches it through _instance. Only one is live: a
// manager created while another lives removes its own object.

#include "app/CommonAppManager.h"

class AppManager : public CommonAppManager {
public:
    static inline AppManager* _instance = nullptr;

    void OnCreate() override;
    void OnDestroy() override;
};
